#pragma once

#include "ssh/SFTPError.h"

#include <QByteArray>

// A file that could not be written because the folder it goes into is not
// there, or is not a folder (a file, as a shell may report for its working
// folder): the server answers both with a bare "No such file", so the
// folder is looked up after the refusal; the text names the folder and the
// file.
class SFTPFolderUnusable : public SFTPError
{
public:
    // `folder` and `name`: the server's bytes.
    static SFTPFolderUnusable missing(const QByteArray &folder, const QByteArray &name);
    static SFTPFolderUnusable notAFolder(const QByteArray &folder, const QByteArray &name);

private:
    explicit SFTPFolderUnusable(const QString &text);
};
