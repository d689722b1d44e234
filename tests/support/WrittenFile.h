#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Writes `bytes` to a new file `name` in the folder and returns its path.
QString writtenFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);
