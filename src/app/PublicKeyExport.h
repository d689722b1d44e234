#pragma once

#include <QString>
#include <QUrl>

// Hands a public-key line on as a file: there is no system share sheet here,
// so "Save Public Key…" writes the line to a ".pub" file the person picked.
namespace PublicKeyExport {

// Writes the line and a newline, replacing the file whole. Returns why it
// failed, or an empty text on success.
QString save(const QUrl &file, const QString &publicKey);

// The file name offered for a key's public line: its name with ".pub", as
// one plain name (a stored name may hold "/" or control characters), or
// nothing for a key without a name.
QString fileName(const QString &keyName);

} // namespace PublicKeyExport
