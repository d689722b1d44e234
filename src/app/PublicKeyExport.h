#pragma once

#include <QString>
#include <QUrl>

// Hands a public-key line on as a file: there is no system share sheet here,
// so "Save Public Key…" writes the line to a ".pub" file the person picked.
namespace PublicKeyExport {

// Writes the line and a newline, replacing the file whole. Returns why it
// failed, or an empty text on success.
QString save(const QUrl &file, const QString &publicKey);

} // namespace PublicKeyExport
