#pragma once

#include "ssh/SFTPLeftovers.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The store file of SFTPLeftovers as a test plants it: records that an
// earlier run (or someone else) left, written straight into the file.
namespace LeftoversFile {

// One record as the store file holds it.
QJsonObject record(const SFTPLeftovers::Server &server, const QByteArray &path);
// The file holding a record of each path, in order; false when it could not
// be written.
bool write(const QString &store, const SFTPLeftovers::Server &server, const QList<QByteArray> &paths);

} // namespace LeftoversFile
