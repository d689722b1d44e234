#pragma once

#include <QString>

#include <optional>

#include <sys/stat.h>

// Opens a local file for reading without ever blocking in open(): a FIFO or
// device put at a picked name would otherwise hold the caller until a writer
// comes. Fills `status` from the opened descriptor, so what is checked is
// what is read. Returns the descriptor (non-blocking, close-on-exec), or -1
// with errno set.
int openWithoutBlocking(const QString &path, struct stat &status);

// The size of a regular file (a link to one followed) that can be opened for
// reading; none for anything else. Checked on what opening gives, so a FIFO
// swapped in at the name neither passes nor holds the caller.
std::optional<qint64> readableRegularFileSize(const QString &path);
