#pragma once

#include "hosts/SSHConfigParseResult.h"

#include <QString>
#include <QUuid>

#include <optional>

struct SSHConfigImportLoadResult;

// One picked OpenSSH client config, read, decoded and parsed, ready for the
// import preview. Every load is a new document with a new id.
struct SSHConfigImportDocument
{
    QUuid id;
    // The file's name as shown under "File".
    QString sourceName;
    SSHConfigParseResult parseResult;

    // Files larger than this are refused: no config comes near it, and the
    // preview of a crafted one must stay bounded.
    static constexpr qint64 maximumFileSize = 4 * 1024 * 1024;

    // Reads the file at `path` (a regular file, or a link to one, of at most
    // maximumFileSize bytes), decodes and parses it. Blocks on the file read:
    // call it off the main thread. Nothing the file names is opened.
    static SSHConfigImportLoadResult load(const QString &path);
    // The file name of `path` unchanged, or "SSH config" when it is blank.
    static QString sourceNameFor(const QString &path);
};
