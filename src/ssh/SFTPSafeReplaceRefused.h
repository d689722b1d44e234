#pragma once

#include "ssh/SFTPError.h"

#include <QByteArray>

// A replacing write whose folder refuses the temporary that the new contents
// go to first (SFTPWriteMode::Replace): only a rewrite in place could
// replace the file, and nothing was written. The text says so.
class SFTPSafeReplaceRefused : public SFTPError
{
public:
    // `name`: the file's name, as the server's bytes; `statusCode`: the
    // refusal's.
    SFTPSafeReplaceRefused(const QByteArray &name, int statusCode);
};
