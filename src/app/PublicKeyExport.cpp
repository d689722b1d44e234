#include "app/PublicKeyExport.h"

#include <QDir>
#include <QSaveFile>

namespace PublicKeyExport {

QUrl defaultFolder()
{
    return QUrl::fromLocalFile(QDir::homePath());
}

QString save(const QUrl &file, const QString &publicKey)
{
    if (!file.isLocalFile())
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
