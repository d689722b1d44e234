#pragma once

#include "model/Host.h"
#include "ssh/SFTPEntry.h"
#include "ssh/SFTPRemoteFile.h"
#include "ssh/SSHHostKeyFirstContactHandler.h"

#include <QByteArray>

#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class SFTPOperation;
class SFTPSession;
class SSHCancellation;

// The thread that owns an SFTP connection's session. It runs the queued
// operations one step at a time in turn, and keeps the connection state:
// the session (connected lazily, dropped when the connection is lost) and the
// home folder once resolved.
//
// The public calls below post() are for operations, on the worker thread.
class SFTPWorker
{
public:
    struct Setup
    {
        Host host;
        std::optional<Host> jumpHost;
        SSHHostKeyFirstContactHandler onFirstContactHostKey;
    };

    // Starts the thread. Cancelling the cancellation stops blocked requests.
    SFTPWorker(Setup setup, std::shared_ptr<SSHCancellation> cancellation);
    // Cancels, then joins; queued operations end cancelled and the session
    // is closed on the worker thread.
    ~SFTPWorker();
    SFTPWorker(const SFTPWorker &) = delete;
    SFTPWorker &operator=(const SFTPWorker &) = delete;

    // Any thread.
    void post(std::shared_ptr<SFTPOperation> operation);

    // Closes any session, then connects afresh. Throws the mapped
    // SSHConnectionError.
    void connect();
    // Forgets the session and the home folder. The session closes once no
    // open file holds it.
    void disconnect();
    // The live session, connected first when there is none or the old one
    // was found dead.
    std::shared_ptr<SFTPSession> ensureConnected();

    // Runs body for requests on `session` under the lost-connection rule: a
    // failure that counts as a lost connection drops that session (when it
    // is still the current one) and is thrown mapped; any other failure is
    // thrown unchanged. A session that is no longer the current one counts
    // as lost.
    template<typename Body>
    auto underLostConnectionRule(const std::shared_ptr<SFTPSession> &session, Body &&body) -> decltype(body())
    {
        try {
            throwIfReplaced(session);
            return body();
        } catch (...) {
            rethrowUnderLostConnectionRule(session, std::current_exception());
        }
    }

    // Opens a remote file on the live session under the lost-connection rule.
    std::unique_ptr<SFTPRemoteFile> openFile(const QByteArray &path, SFTPRemoteFile::Mode mode,
                                             mode_t permissions = SFTPRemoteFile::defaultPermissions);
    // Removes a file that a failed write created; when the session is gone,
    // the next session removes it right after connecting.
    void removeLeftover(const QByteArray &path);

    QByteArray homeDirectory();
    QList<SFTPEntry> listDirectory(const QByteArray &path);
    std::optional<SFTPEntry> stat(const QByteArray &path);
    void createDirectory(const QByteArray &path);
    void remove(const SFTPEntry &entry);
    void rename(const QByteArray &from, const QByteArray &to);

private:
    void run();
    void removeLeftovers();
    std::shared_ptr<SFTPOperation> nextOperation();
    void throwIfReplaced(const std::shared_ptr<SFTPSession> &session) const;
    [[noreturn]] void rethrowUnderLostConnectionRule(const std::shared_ptr<SFTPSession> &session,
                                                     std::exception_ptr error);
    // Runs a request on the live session under the lost-connection rule.
    template<typename Request>
    auto request(Request &&body)
    {
        const auto session = ensureConnected();
        return underLostConnectionRule(session, [&] { return body(*session); });
    }

    Setup m_setup;
    std::shared_ptr<SSHCancellation> m_cancellation;

    // Worker thread only.
    std::shared_ptr<SFTPSession> m_session;
    std::optional<QByteArray> m_cachedHomeDirectory;
    QList<QByteArray> m_leftovers;

    std::mutex m_mutex;
    std::deque<std::shared_ptr<SFTPOperation>> m_queue;

    std::thread m_thread;
};
