#pragma once

#include "hosts/SSHConfigImportDocument.h"

#include <QString>

#include <optional>

// A config file load: the document, or the alert text that says why there
// is none.
struct SSHConfigImportLoadResult
{
    std::optional<SSHConfigImportDocument> document;
    QString errorMessage;
};
