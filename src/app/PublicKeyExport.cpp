#include "app/PublicKeyExport.h"

#include <QDir>
#include <QSaveFile>

namespace PublicKeyExport {

QString save(const QUrl &file, const QString &publicKey)
{
    // A relative name would land wherever the app was started from.
    if (!file.isLocalFile() || !QDir::isAbsolutePath(file.toLocalFile()))
        return QStringLiteral("Public keys can only be saved to a local file.");
    QSaveFile out(file.toLocalFile());
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    const QByteArray bytes = publicKey.toUtf8() + '\n';
    if (out.write(bytes) != bytes.size()) {
        const QString reason = out.errorString();
        out.cancelWriting();
        return reason;
    }
    if (!out.commit())
        return out.errorString();
    return {};
}

} // namespace PublicKeyExport
