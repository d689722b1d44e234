#pragma once

#include "records/Host.h"
#include "ssh/SFTPEntry.h"
#include "ssh/SFTPRequestDeadline.h"
#include "ssh/SSHClientConnector.h"
#include "ssh/SSHConnectionError.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

#include <libssh/sftp.h>

class SFTPError;
class SFTPLinkWatch;
class SFTPListing;
class SFTPSideChannel;
class SSHCancellation;

// An SSH client with the SFTP subsystem running on it: libssh's channel for
// the remote requests of the SFTP connection, each sent alone and awaited,
// and our codec (SFTPSideChannel) for file transfers with many requests in
// flight, for posix-rename and for listings (libssh hands a listed name on
// as a C string, which a NUL the server put in it would cut into another
// name), on a channel of its own, or on libssh's channel where the server
// allows only one. Used and destroyed on the
// connection's worker thread only; open files (SFTPRemoteFile) keep it alive
// until they are closed.
//
// Every request throws SFTPError when the server refuses it, and a
// NetworkError (ENOTCONN) when the connection or the SFTP channel is gone
// (lossCause() then says why). A request that the server leaves unanswered
// for the connect time-out cuts the session off (SFTPRequestDeadline). It
// tells its link watch what the server answers.
class SFTPSession
{
public:
    // Connects through SSHClientConnector and starts the SFTP subsystem;
    // opening the transfer channel gives the watch the link's round trip.
    // Throws the mapped SSHConnectionError (SFTPServiceDidNotAnswer when the
    // subsystem says nothing within the connect time-out, which cancels the
    // cancellation; SFTPServiceMissing when the server refuses to start it,
    // SFTPServiceEnded when it ends before answering, SessionRefused when
    // the server opens no channel for it); nothing stays open on failure.
    static std::shared_ptr<SFTPSession> open(const Host &host, const std::optional<Host> &jumpHost,
                                             const SSHHostKeyFirstContactHandler &onFirstContactHostKey,
                                             const std::shared_ptr<SSHCancellation> &cancellation,
                                             const std::shared_ptr<SFTPLinkWatch> &linkWatch);

    // Closes the SFTP session, then the host's client, then the jump client.
    ~SFTPSession();
    SFTPSession(const SFTPSession &) = delete;
    SFTPSession &operator=(const SFTPSession &) = delete;

    // False once the connection is known to be gone or our channel broke;
    // reads what the server sent meanwhile without waiting, so a server that
    // went away while idle is noticed before the next request.
    bool isAlive();
    // Why a request met a lost session, where that is known: the SFTP
    // service stopped answering, it ended, or the server closed the
    // connection.
    std::optional<SSHConnectionError::Kind> lossCause() const;
    // Why the session is lost, as said to the person: the server's own
    // reason when it sent a DISCONNECT, else lossCause(), else the server's
    // end of the connection closing.
    SSHConnectionError lossError() const;
    // The descriptor to poll for what the server sends.
    int pollFd() const;

    // Paths are the server's bytes (see SFTPPath).

    // The server's canonical absolute form of the path.
    QByteArray realPath(const QByteArray &path);
    // A folder opened for reading its names (its handle on our channel);
    // closeFolder() gives it back.
    QByteArray openFolder(const QByteArray &path);
    // Reads the folder's next names, exactly as the server sent them (a NUL
    // in one included), with their kind (from the long name too) and
    // attributes into the listing, passing over "." and "..". False at the
    // folder's end, and once the listing took no more (a bound);
    // `checkCancelled` is called before each name.
    bool readNames(const QByteArray &folder, SFTPListing &listing, const std::function<void()> &checkCancelled);
    // A failed close of a folder changes nothing for its reader; called
    // from destructors, so it never throws.
    void closeFolder(const QByteArray &folder) noexcept;
    // The attributes of the path (links followed) as an entry without name
    // or path; nothing when the server answers "no such file".
    std::optional<SFTPEntry> stat(const QByteArray &path);
    // Whether the path itself is a symbolic link (not followed).
    bool isSymlink(const QByteArray &path);
    // Whether anything stands at the path (a link itself, not followed).
    bool exists(const QByteArray &path);
    void makeDirectory(const QByteArray &path);
    void removeFile(const QByteArray &path);
    void removeDirectory(const QByteArray &path);
    void rename(const QByteArray &from, const QByteArray &to);
    // Moves `from` over an existing `to` in one step when the server offers
    // posix-rename (on our channel); false, with nothing done, when it does
    // not.
    bool posixRename(const QByteArray &from, const QByteArray &to);
    bool offersPosixRename() const;
    // After the server refused to make `target` (a folder, a rename's new
    // name): throws SFTPNameTaken when something stands there, since SFTP
    // version 3 has no status for it, and the refusal itself otherwise.
    [[noreturn]] void refusedToMake(const QByteArray &target, const SFTPError &refusal);

    // Our codec's channel, for file transfers.
    SFTPSideChannel &transferChannel() { return *m_transferChannel; }
    // Whether the transfers share libssh's channel (the server refused a
    // second one).
    bool sharesOneChannel() const;

    // For SFTPRemoteFile.
    sftp_session handle() const { return m_sftp; }
    // Clears the last status so that a failure is never blamed on an
    // earlier request's status, and takes in the replies still due to our
    // codec on a shared channel. Call before each request of libssh's (the
    // one before it was answered, as far as the link watch is concerned),
    // and keep what it returns until the request has returned: the request
    // waits under the deadline meanwhile. Throws like a request when those
    // replies do not come.
    [[nodiscard]] SFTPRequestDeadline::Waiting beginRequest();
    // Throws what the last failed request amounts to (see above).
    [[noreturn]] void fail() const;

private:
    SFTPSession(SSHClientConnector::Clients clients, sftp_session sftp,
                std::unique_ptr<SFTPSideChannel> transferChannel, std::shared_ptr<SFTPLinkWatch> linkWatch,
                std::unique_ptr<SFTPRequestDeadline> deadline);
    bool isLost() const;

    // Outlives the clients: it may cut their sockets off until it is gone.
    std::unique_ptr<SFTPRequestDeadline> m_deadline;
    SSHClientConnector::Clients m_clients;
    std::shared_ptr<SFTPLinkWatch> m_linkWatch;
    sftp_session m_sftp;
    std::unique_ptr<SFTPSideChannel> m_transferChannel;
};
