#pragma once

#include "ssh/SFTPPacketCodec.h"

#include <QByteArray>

#include <libssh/libssh.h>

#include <memory>

// A second "sftp" subsystem channel on the SSH connection of an SFTP
// session, spoken with our own codec, for the requests libssh 0.10 cannot
// send: its own channel, because libssh rejects replies to request ids it
// did not issue on its channel. Requests go one at a time, each awaited
// (bounded by the connect time-out). Worker thread only; freed before the
// session it rides on.
class SFTPSideChannel
{
public:
    // Opens the channel and exchanges INIT and VERSION; nothing when the
    // server refuses either (too many channels, no SFTP).
    static std::unique_ptr<SFTPSideChannel> open(ssh_session session);
    ~SFTPSideChannel();
    SFTPSideChannel(const SFTPSideChannel &) = delete;
    SFTPSideChannel &operator=(const SFTPSideChannel &) = delete;

    // Whether the server offers the extension at this version.
    bool offers(const QByteArray &name, const QByteArray &version) const;
    // posix-rename@openssh.com: moves `from` over `to`, replacing it
    // atomically. Throws SFTPError with the server's status, and a
    // NetworkError (ENOTCONN) when the channel is gone.
    void posixRename(const QByteArray &from, const QByteArray &to);

private:
    explicit SFTPSideChannel(ssh_channel channel);
    void send(const QByteArray &packet);
    SFTPPacketCodec::Packet receive();
    [[noreturn]] void lost() const;

    ssh_channel m_channel;
    QByteArray m_received;
    SFTPPacketCodec::Version m_version;
    quint32 m_nextRequestID = 1;
};
