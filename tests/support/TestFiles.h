#pragma once

#include <QByteArray>
#include <QString>

// Local files for transfer tests. What these make in a folder of another
// account (an AccountFolder, served by a test sshd) is that account's, as
// if it had made it.

// `size` bytes from a generator seeded with `seed`: the same each run.
QByteArray randomBytes(qsizetype size, quint32 seed);
// The file's bytes, or "<missing>" when it cannot be read.
QByteArray fileContents(const QString &path);
// Writes the file whole; false when that failed.
bool writeLocalFile(const QString &path, const QByteArray &bytes);
// Makes the folder and those missing on the way to it; false when that
// failed.
bool makeLocalFolder(const QString &path);
