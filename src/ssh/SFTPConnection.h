#pragma once

#include "model/Host.h"
#include "ssh/SFTPEntry.h"
#include "ssh/SSHHostKeyFirstContactHandler.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class SFTPWorker;
class SSHCancellation;

// The one SFTP conversation with a saved host, directly or through its jump
// host. An actor: its session lives on a worker thread of its own; every
// call returns a future at once, and the requests run in the order they were
// made, a transfer yielding to later requests after each piece. Await the
// futures (never block the creating thread on them: progress reports need
// it).
//
// It connects lazily on first use. A lost connection drops the session: the
// request that met it fails with the mapped SSHConnectionError, and the next
// request connects afresh (also when a session died while idle).
//
// Failures: the connector's SSHConnectionError when connecting;
// SSHConnectionError when the connection is lost; the server's refusals as
// SFTPError, unmapped. Cancelling a transfer's future stops it at its next
// piece, and the future ends cancelled.
class SFTPConnection
{
public:
    // Called on the creating (main) thread; the transfer waits until it
    // returns before going on.
    using ProgressHandler = std::function<void(double fraction)>;

    // Does no input or output.
    SFTPConnection(Host host, std::optional<Host> jumpHost, SSHHostKeyFirstContactHandler onFirstContactHostKey);
    // Cancels what is under way, closes the session and joins the worker;
    // pending futures end cancelled.
    ~SFTPConnection();
    SFTPConnection(const SFTPConnection &) = delete;
    SFTPConnection &operator=(const SFTPConnection &) = delete;

    // Closes any session and connects afresh.
    QFuture<void> connect();
    // Closes the session and forgets the home folder; never fails.
    QFuture<void> disconnect();

    // The home folder, asked of the server once per session. A failed
    // lookup is an error and is not remembered.
    QFuture<QString> homeDirectory();
    // The folder's entries without "." and "..", folders first, then by
    // name; paths are built on the server's canonical form of the folder.
    QFuture<QList<SFTPEntry>> listDirectory(const QString &path);
    // The entry (links followed), or nothing when the path does not exist.
    QFuture<std::optional<SFTPEntry>> stat(const QString &path);
    // The whole file. expectedSize only reserves memory and scales progress.
    QFuture<QByteArray> readFile(const QString &path, std::optional<quint64> expectedSize = std::nullopt,
                                 ProgressHandler progress = {});
    // Into a local file (a file: URL), replacing it only once complete.
    QFuture<void> downloadFile(const QString &remotePath, const QUrl &localFile,
                               std::optional<quint64> expectedSize = std::nullopt, ProgressHandler progress = {});
    // The remote file holds exactly `data` afterwards; with `exclusive` an
    // existing file is refused and left unchanged.
    QFuture<void> writeFile(const QByteArray &data, const QString &path, bool exclusive,
                            ProgressHandler progress = {});
    QFuture<void> createDirectory(const QString &path);
    // A file, or an empty folder.
    QFuture<void> remove(const SFTPEntry &entry);
    QFuture<void> rename(const QString &from, const QString &to);

private:
    template<typename T, typename Body>
    QFuture<T> request(Body body);
    template<typename T, typename Transfer>
    QFuture<T> transfer(std::shared_ptr<Transfer> transfer, std::function<T()> result);
    // A progress function for the worker that runs `progress` on the
    // creating thread and waits for it.
    ProgressHandler onCreatingThread(ProgressHandler progress) const;

    std::shared_ptr<SSHCancellation> m_cancellation;
    // Lives on the creating thread; progress calls are queued to it. Declared
    // before the worker, so it outlives it.
    std::unique_ptr<QObject> m_callbackContext;
    std::unique_ptr<SFTPWorker> m_worker;
};
