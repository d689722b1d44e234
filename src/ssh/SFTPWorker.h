#pragma once

#include "records/Host.h"
#include "ssh/PollWakeup.h"
#include "ssh/SFTPEntry.h"
#include "ssh/SFTPLeftovers.h"
#include "ssh/SFTPRemoteFile.h"
#include "ssh/SFTPSessionChange.h"
#include "ssh/SSHHostKeyFirstContactHandler.h"

#include <QByteArray>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class SFTPLinkWatch;
class SFTPOperation;
class SFTPSession;
class SSHCancellation;

// The thread that owns an SFTP connection's session. It runs the queued
// operations one step at a time in turn, and keeps the connection state:
// the session (connected lazily, dropped when the connection is lost) and the
// home folder once resolved.
//
// While no operation is queued it watches the session's socket, waking for
// a posted operation at once: a server that closes the connection, resets
// it or says why it hangs up while nothing is asked of it drops the session
// then and there, not at the next request. Every session opened and every
// one found lost (by the watch or by a request that met the loss) is told
// through onSessionChange. A server that merely stops answering is not
// noticed while idle: nothing is sent to it.
//
// An operation whose caller gave up ends at its next step or check, and
// cleans up what it leaves on the server (answers still in flight, a
// temporary to remove) while the server answers, before any operation posted
// after the give-up runs. One that waits on a server which has stopped
// answering (SFTPLinkWatch) is cut off instead: its session's sockets are
// shut down, so that every call blocked in libssh returns at once, and the
// next operation connects afresh. What a cut-off or lost session leaves on
// the server is kept in SFTPLeftovers and removed by a later session to that
// server, of this connection or another, when asked to
// (SFTPLeftoverRemoval).
//
// The public calls below cutOffStalledCancelledStep() are for operations, on
// the worker thread.
class SFTPWorker
{
public:
    struct Setup
    {
        Host host;
        std::optional<Host> jumpHost;
        SSHHostKeyFirstContactHandler onFirstContactHostKey;
        std::shared_ptr<SFTPLeftovers> leftovers;
        // Called on the worker thread; none when nobody listens.
        std::function<void(const SFTPSessionChange &change)> onSessionChange;
    };

    // Starts the thread. Cancelling the cancellation stops blocked requests.
    SFTPWorker(Setup setup, std::shared_ptr<SSHCancellation> cancellation);
    // Stops, if that was not done already.
    ~SFTPWorker();
    SFTPWorker(const SFTPWorker &) = delete;
    SFTPWorker &operator=(const SFTPWorker &) = delete;

    // Creating thread: cancels and cuts the session off, then joins, so
    // that it takes no longer than a blocked call needs to see its socket
    // shut down, whatever the server does. Queued operations end
    // cancelled and the session is closed on the worker thread.
    void stop();

    // Any thread. Once stopped, the operation is given up at once.
    void post(std::shared_ptr<SFTPOperation> operation);
    // Any thread. Gives up on every operation posted so far: each ends at
    // its next step or check, and the looks below cut off one that waits.
    void cancelAll();
    // Any thread, looked at regularly while a cancelled operation has not
    // ended: cuts off the session when the cancelled operation runs and the
    // server has stopped answering. Whether a cancelled operation is still
    // to end.
    bool cutOffStalledCancelledStep();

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
    // is still the current one) and is thrown mapped, as the session's
    // cause where it knows one (SFTPSession::lossCause); any other failure
    // is thrown unchanged. A session that is no longer the current one
    // counts as lost.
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
    // The live session, or none: never connects.
    std::shared_ptr<SFTPSession> liveSession();
    // A file about to be made on the server, remembered until it is
    // forgotten or removed (SFTPLeftovers).
    void claimLeftover(const QByteArray &path);
    // They took their names, were removed, or were never made.
    void forgetLeftovers(const QList<QByteArray> &paths);
    // Removes a file that a failed or cancelled write made; when the session
    // is gone, a later session to the server removes it (SFTPLeftoverRemoval).
    void removeLeftover(const QByteArray &path);
    // What earlier sessions left on the server, for a removal, which then
    // forgets or leaves each of them.
    QList<QByteArray> takeLeftovers();
    // Not removed: left for a later session.
    void leaveLeftovers(const QList<QByteArray> &paths);

    QByteArray homeDirectory();
    std::optional<SFTPEntry> stat(const QByteArray &path);
    // A refusal while something stands at the path throws SFTPNameTaken.
    void createDirectory(const QByteArray &path);
    void remove(const SFTPEntry &entry);
    // A refusal while something stands at `to` throws SFTPNameTaken.
    void rename(const QByteArray &from, const QByteArray &to);

private:
    void run();
    // The server and account the leftovers are kept under.
    SFTPLeftovers::Server server() const;
    // Marks the operation taken as the one running.
    std::shared_ptr<SFTPOperation> nextOperation();
    bool hasQueuedOperation();
    // Until an operation is posted or the worker is cancelled, dropping the
    // session when it is found lost meanwhile.
    void watchIdleSession();
    // Forgets a session found lost and says why, unless the connection is
    // closing.
    void dropLostSession(const SSHConnectionError &why);
    void tell(const SFTPSessionChange &change) const;
    // The session's own cancellation, cut off at once when the running
    // operation was given up already.
    std::shared_ptr<SSHCancellation> newSessionCancellation();
    // Under m_mutex.
    void cutOffSession();
    void throwIfReplaced(const std::shared_ptr<SFTPSession> &session) const;
    // Removes one file on the live session; false when the connection failed
    // (it stays for a later session).
    bool tryRemoving(const QByteArray &path);
    // Runs a request that makes `target`; when the server refuses it while
    // something stands at `target`, throws SFTPNameTaken in its place.
    template<typename Request>
    void makeUnlessTaken(const QByteArray &target, Request &&body);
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
    std::shared_ptr<SFTPLinkWatch> m_linkWatch;

    // Worker thread only.
    std::shared_ptr<SFTPSession> m_session;
    std::optional<QByteArray> m_cachedHomeDirectory;

    // Guards what other threads read or cut off.
    std::mutex m_mutex;
    std::deque<std::shared_ptr<SFTPOperation>> m_queue;
    std::shared_ptr<SFTPOperation> m_running;
    std::shared_ptr<SSHCancellation> m_sessionCancellation;
    // Readable once an operation was posted, for the watch of an idle
    // session.
    PollWakeup m_posted;

    std::thread m_thread;
};
