/*
 * Builds the records of the SFTPLeftovers store file as JSON objects and writes a JSON array of
 * them, one per path, through writeLocalFile.
 */
#include "support/LeftoversFile.h"

#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace LeftoversFile {

QJsonObject record(const SFTPLeftovers::Server &server, const QByteArray &path)
{
    return {{u"username"_s, server.username},
            {u"hostname"_s, server.hostname},
            {u"port"_s, server.port},
            {u"path"_s, QString::fromLatin1(path.toBase64())}};
}

bool write(const QString &store, const SFTPLeftovers::Server &server, const QList<QByteArray> &paths)
{
    QJsonArray records;
    for (const QByteArray &path : paths)
        records.append(record(server, path));
    return writeLocalFile(store, QJsonDocument(records).toJson());
}

} // namespace LeftoversFile
