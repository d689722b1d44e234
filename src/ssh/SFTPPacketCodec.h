#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <optional>

// The few packets of SFTP version 3 that we send ourselves on a channel of
// our own (libssh 0.10 sends neither posix-rename nor pipelined requests):
// building INIT and EXTENDED, and reading the server's VERSION and STATUS.
// Every read is bounds-checked: a short, overlong or malformed packet is
// refused, never read past.
namespace SFTPPacketCodec {

constexpr quint8 typeInit = 1;
constexpr quint8 typeVersion = 2;
constexpr quint8 typeStatus = 101;
constexpr quint8 typeExtended = 200;
// The largest packet we take from a server (OpenSSH's own bound).
constexpr quint32 maximumPacketLength = 256 * 1024;

struct Packet
{
    quint8 type = 0;
    // What follows the type byte.
    QByteArray body;
};

struct Version
{
    quint32 version = 0;
    QList<QPair<QByteArray, QByteArray>> extensions;
};

struct Status
{
    quint32 requestID = 0;
    quint32 code = 0;
    QByteArray message;
};

// Whether a packet is complete at the front of `buffer`.
enum class Framing {
    Complete,
    NeedMore,
    Malformed,
};

QByteArray init(quint32 version = 3);
QByteArray extended(quint32 requestID, const QByteArray &name, const QList<QByteArray> &arguments);

// The first packet in `buffer`; on Complete it is removed from the buffer.
Framing takePacket(QByteArray &buffer, Packet &packet);
std::optional<Version> parseVersion(const Packet &packet);
std::optional<Status> parseStatus(const Packet &packet);

} // namespace SFTPPacketCodec
