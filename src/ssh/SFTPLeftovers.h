#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// The files that SFTP writes make on servers (the temporaries that new
// contents go to before they take their names), remembered from just before
// each is made until it has taken its name or is gone. They are kept in a
// small store file in the app's data folder, so that what a cut-off or lost
// session, a killed server or a closed app left on a server is removed by
// the next SFTP session to that server, also after the app restarted. A
// file that a transfer of this process still writes is never handed out for
// removal.
//
// The store file follows the stores' rules (StoreFile): written whole
// through a new file, never through a link, readable by the user alone. It
// holds at most maximumCount files; beyond that the oldest are forgotten.
// Only paths that a write could have made (SFTPTemporaryName::isOfKind) are
// ever handed out, whatever the file holds: any other record is dropped when
// the file is read, and the file is written again without it. One object
// per store file is shared by all the connections of the process; any
// thread.
class SFTPLeftovers
{
public:
    // The server and account a file was made on.
    struct Server
    {
        QString username;
        QString hostname;
        qint64 port = 0;

        bool operator==(const Server &) const = default;
    };

    static constexpr qsizetype maximumCount = 1000;

    // Reads the store file when first used.
    explicit SFTPLeftovers(QString storePath);
    SFTPLeftovers(const SFTPLeftovers &) = delete;
    SFTPLeftovers &operator=(const SFTPLeftovers &) = delete;

    // The app's own, in its data folder: one for the process.
    static std::shared_ptr<SFTPLeftovers> inDataFolder();

    // Just before the file is made: remembered, and in use until released.
    void claim(const Server &server, const QByteArray &path);
    // They took their names, were removed, or were never made: forgotten,
    // with one write of the store file.
    void forget(const Server &server, const QList<QByteArray> &paths);
    // Their transfer or removal ended without removing them: left for the
    // next session.
    void leave(const Server &server, const QList<QByteArray> &paths);
    // What earlier sessions (of this run or an earlier one) left on the
    // server and nothing uses now, oldest first; in use from now on, by the
    // removal that takes them, until forgotten or left.
    QList<QByteArray> takeLeftOn(const Server &server);

private:
    struct Record
    {
        Server server;
        QByteArray path;

        bool operator==(const Record &) const = default;
        friend size_t qHash(const Record &record, size_t seed = 0)
        {
            return qHashMulti(seed, record.server.username, record.server.hostname, record.server.port, record.path);
        }
    };

    static QByteArray encode(const QList<Record> &records);
    static std::optional<QList<Record>> decode(const QByteArray &bytes);
    // Under m_mutex.
    void loadOnce();
    void save() const;

    const QString m_storePath;
    std::mutex m_mutex;
    bool m_loaded = false;
    // Oldest first.
    QList<Record> m_records;
    QSet<Record> m_inUse;
};
