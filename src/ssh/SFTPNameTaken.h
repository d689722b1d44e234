#pragma once

#include "ssh/SFTPError.h"

#include <QByteArray>

// A new folder or a rename that the server refused while something already
// stands at the name asked for. SFTP version 3 has no status for this
// (OpenSSH answers a bare "Failure"), so the name is looked up after the
// refusal; the text says that the name is taken.
class SFTPNameTaken : public SFTPError
{
public:
    // `name`: the name asked for, as the server's bytes; `statusCode`: the
    // refusal's.
    SFTPNameTaken(const QByteArray &name, int statusCode);
};
