#pragma once

#include "keys/SSHKeyImportError.h"

#include <ostream>

// Test failures show an import error by its text. Import results are never
// printed: they carry private keys.
inline void PrintTo(const SSHKeyImportError &error, std::ostream *out)
{
    *out << error.errorDescription().toStdString();
}
