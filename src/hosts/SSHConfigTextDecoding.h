#pragma once

#include <QByteArray>
#include <QString>

// The text of a config file's bytes: UTF-8 when they are valid UTF-8,
// otherwise ISO Latin-1 (which reads every byte, so this never fails). A
// leading UTF-8 byte-order mark is dropped first on both paths, or the first
// line would not read as a Host line.
QString decodeSSHConfigText(const QByteArray &bytes);
