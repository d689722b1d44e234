/*
 * Keeps the store under one mutex, loading the file once and then working in memory on m_records
 * (oldest first) and m_inUse. claim adds or moves a record to the newest end and trims to
 * maximumCount. forget drops records, and leave only releases the in-use marks. takeLeftOn hands
 * out the server's records that nothing uses and marks them as used. The file holds compact JSON
 * with Base64 paths.
 */
#include "ssh/SFTPLeftovers.h"

#include "common/JsonFields.h"
#include "common/StrictBase64.h"
#include "platform/DataFolder.h"
#include "platform/StoreKeeper.h"
#include "ssh/SFTPTemporaryName.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

constexpr auto storeName = "sftp-leftovers.json";
// Paths are the server's bytes, kept as Base64.
const auto usernameKey = "username"_L1;
const auto hostnameKey = "hostname"_L1;
const auto portKey = "port"_L1;
const auto pathKey = "path"_L1;

} // namespace

SFTPLeftovers::SFTPLeftovers(QString storePath)
    : m_storePath(std::move(storePath))
{
}

std::shared_ptr<SFTPLeftovers> SFTPLeftovers::inDataFolder()
{
    // One per folder, so that tests that move the data folder get their own.
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<SFTPLeftovers>> stores;
    // Keyed by the full path, so a data folder that changes between calls gets a new store, while
    // earlier shared pointers keep the old one.
    const QString path = DataFolder::path() + u'/' + QLatin1StringView(storeName);
    std::lock_guard lock(mutex);
    auto &store = stores[path];
    if (!store)
        store = std::make_shared<SFTPLeftovers>(path);
    return store;
}

void SFTPLeftovers::claim(const Server &server, const QByteArray &path)
{
    std::lock_guard lock(m_mutex);
    loadOnce();
    const Record record{server, path};
    m_inUse.insert(record);
    // Removing before appending keeps one record per server and path and moves a claimed one to
    // the newest end; with 1000 records, a new claim makes 1001 and the oldest one goes.
    m_records.removeAll(record);
    m_records.append(record);
    if (m_records.size() > maximumCount)
        m_records.remove(0, m_records.size() - maximumCount);
    save();
}

void SFTPLeftovers::forget(const Server &server, const QList<QByteArray> &paths)
{
    std::lock_guard lock(m_mutex);
    loadOnce();
    QSet<Record> forgotten;
    for (const QByteArray &path : paths)
        forgotten.insert(Record{server, path});
    // The in-use marks go even for records already trimmed from the list; the file is written only
    // if a record went.
    m_inUse.subtract(forgotten);
    if (m_records.removeIf([&forgotten](const Record &record) { return forgotten.contains(record); }) > 0)
        save();
}

void SFTPLeftovers::leave(const Server &server, const QList<QByteArray> &paths)
{
    std::lock_guard lock(m_mutex);
    // No load is needed: only the in-use marks go, and the records stay for takeLeftOn.
    for (const QByteArray &path : paths)
        m_inUse.remove(Record{server, path});
}

QList<QByteArray> SFTPLeftovers::takeLeftOn(const Server &server)
{
    std::lock_guard lock(m_mutex);
    loadOnce();
    QList<QByteArray> paths;
    for (const Record &record : std::as_const(m_records)) {
        // A record claimed by a running transfer or taken by another removal is skipped, so the
        // same file is never handed out twice.
        if (record.server == server && !m_inUse.contains(record)) {
            m_inUse.insert(record);
            paths.append(record.path);
        }
    }
    return paths;
}

void SFTPLeftovers::loadOnce()
{
    // m_loaded is set first, so a failed load is not retried and the store starts empty.
    if (std::exchange(m_loaded, true))
        return;
    m_records = StoreKeeper::shared()->load<QList<Record>>(m_storePath, &SFTPLeftovers::decode).value_or(QList<Record>());
    // Acted on only when it is a path that we could have made: anything
    // else here was not written by us, and goes.
    const qsizetype dropped = m_records.removeIf([](const Record &record) {
        return !SFTPTemporaryName::isOfKind(record.path, SFTPTemporaryName::newContents);
    });
    // Written back only when something was dropped, so reading alone leaves the file as it was.
    if (dropped > 0)
        save();
}

void SFTPLeftovers::save() const
{
    // A store that cannot be written still serves this run from memory; the
    // keeper tells the person and writes it once it can.
    StoreKeeper::shared()->save(m_storePath, QStringLiteral("the list of temporary files to remove from servers"),
                                encode(m_records));
}

QByteArray SFTPLeftovers::encode(const QList<Record> &records)
{
    QJsonArray array;
    for (const Record &record : records) {
        QJsonObject object;
        object.insert(usernameKey, record.server.username);
        object.insert(hostnameKey, record.server.hostname);
        object.insert(portKey, record.server.port);
        // Base64 keeps any bytes of the path, which need not be UTF-8.
        object.insert(pathKey, QString::fromLatin1(record.path.toBase64()));
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<SFTPLeftovers::Record>> SFTPLeftovers::decode(const QByteArray &bytes)
{
    const std::optional<QJsonArray> array = JsonFields::parseArray(bytes);
    // An unparsable file yields nullopt, which loadOnce turns into an empty list.
    if (!array)
        return std::nullopt;
    QList<Record> records;
    for (const QJsonValue &value : *array) {
        const QJsonObject object = value.toObject();
        Record record;
        QString path;
        std::optional<QByteArray> bytesOfPath;
        // One bad element (not an object, a missing or mistyped field, or bad Base64) rejects the
        // whole file, not just that record.
        if (!value.isObject() || !JsonFields::readRequired(object, usernameKey, &JsonFields::string, record.server.username)
            || !JsonFields::readRequired(object, hostnameKey, &JsonFields::string, record.server.hostname)
            || !JsonFields::readRequired(object, portKey, &JsonFields::integer, record.server.port)
            || !JsonFields::readRequired(object, pathKey, &JsonFields::string, path)
            || !(bytesOfPath = StrictBase64::decode(path.toLatin1())))
            return std::nullopt;
        record.path = *bytesOfPath;
        records.append(std::move(record));
    }
    return records;
}
