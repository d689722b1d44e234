/*
 * Writes a public-key line to a picked local file through QSaveFile, so the file is replaced whole
 * or left as it was. It also derives the ".pub" file name offered for a key's name.
 */
#include "app/PublicKeyExport.h"

#include "ssh/SFTPLocalFileName.h"

#include <QDir>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace PublicKeyExport {

QString save(const QUrl &file, const QString &publicKey)
{
    // A relative name would land wherever the app was started from.
    if (!file.isLocalFile() || !QDir::isAbsolutePath(file.toLocalFile()))
        return QStringLiteral("Public keys can only be saved to a local file.");
    QSaveFile out(file.toLocalFile());
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    // One newline follows the line, so the file ends as a text line.
    const QByteArray bytes = publicKey.toUtf8() + '\n';
    if (out.write(bytes) != bytes.size()) {
        const QString reason = out.errorString();
        // cancelWriting drops the temporary file, so a short write never replaces the file that
        // was there.
        out.cancelWriting();
        return reason;
    }
    if (!out.commit())
        return out.errorString();
    return {};
}

QString fileName(const QString &keyName)
{
    const QString name = keyName.trimmed();
    if (name.isEmpty())
        return {};
    // The name is trimmed before ".pub" is added, so "  work " becomes "work.pub" before it is
    // made one plain name and shortened.
    return SFTPLocalFileName::shortened(SFTPLocalFileName::sanitized(name + u".pub"_s));
}

} // namespace PublicKeyExport
