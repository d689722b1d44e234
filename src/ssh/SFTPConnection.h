#pragma once

#include "records/Host.h"
#include "ssh/SFTPEntry.h"
#include "ssh/SFTPLeftovers.h"
#include "ssh/SFTPListing.h"
#include "ssh/SFTPProgressRelay.h"
#include "ssh/SFTPSessionChange.h"
#include "ssh/SFTPWriteMode.h"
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
class QTimer;
template<typename T>
class SFTPQueuedOperation;

// The one SFTP conversation with a saved host, directly or through its jump
// host. An actor: its session lives on a worker thread of its own; every
// call returns a future at once, and the requests run in the order they were
// made, a transfer yielding to later requests after each piece. A transfer
// keeps several 64 KiB requests in flight (SFTPRemoteFile), on an SFTP channel
// of the session's own or, where the server allows one channel only, on the
// one it has, so that a long round trip does not slow it down.
// Await the futures (never block the creating thread on them: progress
// reports need it).
//
// It connects lazily on first use. A lost connection drops the session: the
// request that met it fails with the mapped SSHConnectionError, saying why
// where that is known (the server closed the connection, the SFTP service
// ended, or it left a request unanswered for the connect time-out, which
// cuts the session off), and the next request connects afresh. A session
// that the server closes while no request runs is dropped at once (see
// SFTPWorker); the session handler hears of every loss and every new
// session.
//
// Remote paths are the server's own bytes (see SFTPPath): pass an entry's
// pathBytes to reach it, and the UTF-8 of a path or name a person typed.
//
// Failures: the connector's SSHConnectionError when connecting;
// SSHConnectionError when the connection is lost; the server's refusals as
// SFTPError, unmapped. A cancelled future ends cancelled at once, whatever
// the server does. Its request stops at its next piece (a listing: its next
// name) and cleans up behind, while the server answers: the answers still
// in flight are taken in, and what a write made is removed. A request whose
// server has stopped answering (judged by the round trip measured on its
// session, SFTPLinkWatch) is cut off with its session instead; the next
// request connects afresh, and what was left on the server is remembered
// (SFTPLeftovers) until removeLeftovers() is called on a later session to it.
class SFTPConnection
{
public:
    // Called on the creating (main) thread, in order. The transfer keeps its
    // requests moving meanwhile; its future finishes only after the last
    // call has returned.
    using ProgressHandler = std::function<void(double fraction)>;
    // A download's reports also carry the bytes received so far, which go on
    // past an expected size when the file is longer.
    using DownloadProgressHandler = std::function<void(double fraction, quint64 received)>;
    // Called on the creating thread, in order.
    using SessionHandler = std::function<void(const SFTPSessionChange &change)>;

    // Does no input or output. What writes leave on servers is kept in
    // `leftovers`, the app's own unless given.
    SFTPConnection(Host host, std::optional<Host> jumpHost, SSHHostKeyFirstContactHandler onFirstContactHostKey,
                   std::shared_ptr<SFTPLeftovers> leftovers = SFTPLeftovers::inDataFolder());
    // Cancels what is under way, closes the session and joins the worker;
    // pending futures end cancelled.
    ~SFTPConnection();
    SFTPConnection(const SFTPConnection &) = delete;
    SFTPConnection &operator=(const SFTPConnection &) = delete;

    // Creating thread: who hears when a session opens or is found lost;
    // replaces the one set before.
    void setSessionHandler(SessionHandler handler);

    // Closes any session and connects afresh.
    QFuture<void> connect();
    // Connects when no live session is open; a live one is kept, and so is
    // whatever runs on it.
    QFuture<void> reconnect();
    // Closes the session and forgets the home folder; never fails.
    QFuture<void> disconnect();
    // Removes what earlier sessions (of this run or an earlier one) left on
    // the server, on the live session only: it never connects, and the
    // requests made meanwhile run between its replies (see
    // SFTPLeftoverRemoval). Ask once the person has what they waited for:
    // nothing is sent when nothing is left. Gives the paths that went (or
    // that the server said were gone). Fails only when the connection is
    // lost; what was not removed stays for a later call.
    QFuture<QList<QByteArray>> removeLeftovers();
    // Gives up on every request made so far, running or waiting: each ends
    // cancelled at once, whatever the server does (see above).
    void cancelAll();
    // Ends the connection now, as the destructor does, for an owner that
    // must not wait for the server (the app's end) while others may still
    // hold the connection: cuts the session off and joins the worker.
    // Every pending future ends, and every later request ends cancelled.
    void cutOff();

    // The home folder, asked of the server once per session. A failed
    // lookup is an error and is not remembered.
    QFuture<QByteArray> homeDirectory();
    // The folder's entries without "." and "..", folders first, then by
    // name; paths are built on the server's canonical form of the folder.
    // At most SFTPListing's bounds are kept: a folder that holds more gives
    // what came first, marked with the bound it met.
    QFuture<SFTPListing> listDirectory(const QByteArray &path);
    // The entry (links followed), or nothing when the path does not exist.
    QFuture<std::optional<SFTPEntry>> stat(const QByteArray &path);
    // The whole file, which may hold at most maximumSize bytes: a longer one
    // fails with SFTPFileTooLarge as soon as the byte after the maximum has
    // come, and nothing more is read. expectedSize only reserves memory and
    // scales progress.
    QFuture<QByteArray> readFile(const QByteArray &path, quint64 maximumSize,
                                 std::optional<quint64> expectedSize = std::nullopt, ProgressHandler progress = {});
    // Into a local file (a file: URL), replacing it only once complete. A
    // file that would leave its disk almost full stops with an error (see
    // SFTPDownload). With a known expectedSize, progress comes after each
    // piece (1.0 once past that size, even 0), and at the end in any case.
    QFuture<void> downloadFile(const QByteArray &remotePath, const QUrl &localFile,
                               std::optional<quint64> expectedSize = std::nullopt,
                               DownloadProgressHandler progress = {});
    // The remote file holds exactly `data` afterwards. The data goes to a
    // temporary beside the file, which takes its name only once complete:
    // an existing file is refused (SFTPNameTaken) or replaced whole (its
    // mode kept), never truncated first, as the mode says; a folder that
    // refuses the temporary fails a replace with SFTPSafeReplaceRefused
    // unless the mode allows a rewrite in place; a folder that is missing or
    // is not a folder fails with SFTPFolderUnusable. A failed or cancelled
    // write removes its temporary and leaves an old file as it was, and
    // nothing under a new file's name (see SFTPWriteTransfer).
    QFuture<void> writeFile(const QByteArray &data, const QByteArray &path, SFTPWriteMode mode,
                            ProgressHandler progress = {});
    // Like writeFile, reading the local file piece by piece as it is sent.
    // An unreadable file fails with "Couldn't read “name”.".
    QFuture<void> uploadFile(const QString &localPath, const QByteArray &path, SFTPWriteMode mode,
                             ProgressHandler progress = {});
    // A refusal while something stands at the path fails with SFTPNameTaken.
    QFuture<void> createDirectory(const QByteArray &path);
    // A file, or an empty folder, by its pathBytes.
    QFuture<void> remove(const SFTPEntry &entry);
    // A refusal while something stands at `to` fails with SFTPNameTaken.
    QFuture<void> rename(const QByteArray &from, const QByteArray &to);

private:
    template<typename T, typename Body>
    QFuture<T> request(Body body);
    template<typename T, typename Transfer>
    QFuture<T> transfer(std::shared_ptr<Transfer> transfer, std::function<T()> result);
    template<typename T>
    QFuture<T> posted(std::shared_ptr<SFTPQueuedOperation<T>> operation);
    // Reports for the worker that run `progress` on the creating thread.
    SFTPProgressRelay onCreatingThread(SFTPProgressRelay::Handler progress) const;
    SFTPProgressRelay onCreatingThread(ProgressHandler progress) const;
    // Until every cancelled request has ended.
    void lookForStalledCancelledRequests();

    std::shared_ptr<SSHCancellation> m_cancellation;
    // Lives on the creating thread; progress calls are queued to it, and
    // the watchers of futures live there. Declared before the worker, so it
    // outlives it.
    std::unique_ptr<QObject> m_callbackContext;
    QTimer *m_cancelledRequestLook;
    SessionHandler m_sessionHandler;
    std::unique_ptr<SFTPWorker> m_worker;
};
