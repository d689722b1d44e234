#pragma once

#include "ssh/SFTPPacketCodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <chrono>
#include <functional>
#include <memory>

class SFTPLinkWatch;

// An "sftp" subsystem channel spoken with our own codec, for what libssh
// 0.10 cannot do: posix-rename, file transfers with many requests in
// flight, and listings whose names are kept exactly as sent. Worker thread
// only; freed before the session it rides on.
//
// Normally a second channel of the session's own, because libssh rejects
// replies to request ids it did not issue on its channel. A server that
// allows one channel per connection (sshd's MaxSessions 1) refuses that one;
// then libssh's channel is borrowed: our requests share it, and before
// libssh sends a request of its own (SFTPSession::beginRequest) every reply
// to ours is read in (settle), so that libssh never meets one. Nothing else
// is ever outstanding there: libssh waits for each of its replies before it
// returns, and the server sends nothing unasked.
//
// Requests carry our own ids. Replies are matched to them whatever their
// order, and kept until asked for, so that several open files can have
// requests in flight at once. A reply to an id that is not in flight, or one
// that cannot be parsed, breaks the channel: nothing more is read from it,
// and its session counts as lost. Every wait for a reply is bounded by the
// connect time-out; whatever comes in is told to the session's link watch.
class SFTPSideChannel
{
public:
    // Reads ask libssh for this much, which keeps the channel's receive
    // window at least this large (libssh grows it to a read's size; its own
    // window, 1.28 MB at most, would cap a download at about 24 MiB/s at a
    // 50 ms round trip): room for the replies of every read in flight, also
    // halfway between two top-ups (see receiveMore).
    static constexpr qsizetype receiveWindow = 6 * 1024 * 1024;

    // Opens the channel and exchanges INIT and VERSION; nothing when the
    // server refuses either (too many channels, no SFTP). The opening gives
    // the watch the link's round trip; the watch outlives the channel.
    static std::unique_ptr<SFTPSideChannel> open(ssh_session session, SFTPLinkWatch &linkWatch);
    // Shares libssh's own channel of an initialised session, with the
    // version and extensions libssh was given; the session outlives it.
    static std::unique_ptr<SFTPSideChannel> borrow(sftp_session sftp, SFTPLinkWatch &linkWatch);
    ~SFTPSideChannel();
    SFTPSideChannel(const SFTPSideChannel &) = delete;
    SFTPSideChannel &operator=(const SFTPSideChannel &) = delete;

    // Whether the server offers the extension at this version.
    bool offers(const QByteArray &name, const QByteArray &version) const;
    // True once a reply went missing or made no sense.
    bool isBroken() const { return m_broken; }
    // Broken because a reply did not come within the connect time-out.
    bool wentSilent() const { return m_wentSilent; }
    // The server closed the channel (or the connection under it).
    bool wasClosed() const;
    bool isBorrowed() const { return m_isBorrowed; }
    // Reads in the replies to every request in flight and keeps them for
    // their requests, so that the channel carries nothing of ours. Needed
    // before libssh uses a borrowed channel; nothing to do on our own.
    void settle();

    // The requests below throw SFTPError with the server's status,
    // SSHConnectionError::SFTPReplyRefused for a reply that breaks SFTP
    // (which breaks the channel), and a NetworkError (ENOTCONN) when the
    // channel is gone or broken.

    // posix-rename@openssh.com: moves `from` over `to`, replacing it
    // atomically.
    void posixRename(const QByteArray &from, const QByteArray &to);
    // OPEN with version 3's flags; the server's handle.
    QByteArray openFile(const QByteArray &path, quint32 flags, quint32 permissions);
    void closeFile(const QByteArray &handle);
    // OPENDIR; the server's handle, closed with closeFile.
    QByteArray openFolder(const QByteArray &path);
    // READDIR: hands the names of the server's next reply to `take`
    // (SFTPPacketCodec::forEachName); false at the folder's end. A reply
    // that is not a list of names breaks the channel.
    bool readFolder(const QByteArray &handle, const std::function<bool(const SFTPPacketCodec::Name &)> &take);

    // Sent without waiting; the id whose reply awaitReply gives.
    quint32 sendRead(const QByteArray &handle, quint64 offset, quint32 length);
    quint32 sendWrite(const QByteArray &handle, quint64 offset, QByteArrayView data);
    quint32 sendRemove(const QByteArray &path);
    // The bytes a READ gave, waiting for its reply; empty at the end of the
    // file. DATA longer than asked is refused.
    QByteArray awaitData(quint32 id, quint32 askedLength);
    // Waits for a WRITE's status.
    void awaitOK(quint32 id);
    // Waits for a reply and drops it, refusals included.
    void discardReply(quint32 id);

private:
    SFTPPacketCodec::Packet awaitReply(quint32 id);
    // The handle of an OPEN or OPENDIR reply.
    QByteArray handleOf(const SFTPPacketCodec::Packet &reply);
    // Nothing for a STATUS of OK; SFTPError for another status; a broken
    // channel for any other packet.
    void expectOK(const SFTPPacketCodec::Packet &reply);
    // SFTPError for the status of a refusal (other packets are not a status).
    static void throwIfRefused(const SFTPPacketCodec::Packet &reply);
    SFTPSideChannel(ssh_channel channel, bool isBorrowed, SFTPLinkWatch &linkWatch);
    quint32 send(const QByteArray &packet, quint32 id);
    quint32 nextID();
    void receiveMore(std::chrono::steady_clock::time_point deadline);
    void fileReceivedPackets();
    [[noreturn]] void lost();
    // For a reply that breaks SFTP: `what` says what came, in our words.
    [[noreturn]] void refuseReply(const QString &what);

    ssh_channel m_channel;
    // libssh's channel, which libssh closes.
    bool m_isBorrowed;
    SFTPLinkWatch &m_linkWatch;
    QByteArray m_readBuffer;
    // Bytes read since a read last asked for the whole window; starts high,
    // so that the first read grows the window.
    qsizetype m_readSinceWindowGrew = receiveWindow;
    // Received, not yet a whole packet.
    QByteArray m_received;
    std::optional<SFTPPacketCodec::Version> m_version;
    quint32 m_nextRequestID = 1;
    QSet<quint32> m_inFlight;
    QHash<quint32, SFTPPacketCodec::Packet> m_replies;
    bool m_broken = false;
    bool m_wentSilent = false;
};
