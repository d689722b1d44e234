#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <functional>
#include <optional>

// The packets of SFTP version 3 that we send ourselves on a channel of our
// own (libssh 0.10 sends neither posix-rename nor pipelined writes, and
// hands a listed name on as a C string, cut at a NUL the server put in it):
// building INIT, OPEN, CLOSE, READ, WRITE, REMOVE, OPENDIR, READDIR and
// EXTENDED, and reading the server's VERSION, STATUS, HANDLE, DATA and NAME.
// Every read is bounds-checked: a short, overlong or malformed packet is
// refused, never read past.
namespace SFTPPacketCodec {

constexpr quint8 typeInit = 1;
constexpr quint8 typeVersion = 2;
constexpr quint8 typeOpen = 3;
constexpr quint8 typeClose = 4;
constexpr quint8 typeRead = 5;
constexpr quint8 typeWrite = 6;
constexpr quint8 typeOpendir = 11;
constexpr quint8 typeReaddir = 12;
constexpr quint8 typeRemove = 13;
constexpr quint8 typeStatus = 101;
constexpr quint8 typeHandle = 102;
constexpr quint8 typeData = 103;
constexpr quint8 typeName = 104;
constexpr quint8 typeExtended = 200;

// Open flags (pflags) of version 3.
constexpr quint32 openRead = 0x01;
constexpr quint32 openWrite = 0x02;
constexpr quint32 openCreate = 0x08;
constexpr quint32 openTruncate = 0x10;
constexpr quint32 openExclusive = 0x20;

// Status codes of version 3 that the codec's users tell apart.
constexpr quint32 statusOK = 0;
constexpr quint32 statusEndOfFile = 1;
// The largest packet we take from a server (OpenSSH's own bound), but for
// NAME: a listing reply is read whole so that the listing sees where its
// names pass its own bounds (one name of megabytes stops it), up to a size
// no folder's names need (a listing keeps 64 MiB of them).
constexpr quint32 maximumPacketLength = 256 * 1024;
constexpr quint32 maximumNameReplyLength = 72 * 1024 * 1024;
// The most of a status message that is kept: it is shown to the person, and
// a quarter of a megabyte of it would only stall the screen that lays it
// out (libssh keeps its own error texts to the same length).
constexpr qsizetype maximumStatusMessageLength = 1024;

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
    // At most maximumStatusMessageLength bytes of the server's message, cut
    // on a UTF-8 character's boundary, with "…" after a cut.
    QByteArray message;
};

// Whether a packet is complete at the front of `buffer`.
enum class Framing {
    Complete,
    NeedMore,
    Malformed,
};

struct Data
{
    quint32 requestID = 0;
    QByteArray bytes;
};

struct Handle
{
    quint32 requestID = 0;
    QByteArray handle;
};

// The attributes of a listed name that the listing keeps.
struct Attributes
{
    std::optional<quint64> size;
    std::optional<quint32> permissions;
    // Seconds since 1970.
    std::optional<quint32> modificationTime;
};

// One name of a NAME reply, its bytes exactly as sent (a NUL included),
// viewing the reply's packet.
struct Name
{
    QByteArrayView name;
    QByteArrayView longName;
    Attributes attributes;
};

QByteArray init(quint32 version = 3);
// With a permissions attribute only (the mode a created file gets).
QByteArray open(quint32 requestID, const QByteArray &path, quint32 flags, quint32 permissions);
QByteArray close(quint32 requestID, const QByteArray &handle);
QByteArray read(quint32 requestID, const QByteArray &handle, quint64 offset, quint32 length);
QByteArray write(quint32 requestID, const QByteArray &handle, quint64 offset, QByteArrayView data);
QByteArray remove(quint32 requestID, const QByteArray &path);
QByteArray opendir(quint32 requestID, const QByteArray &path);
QByteArray readdir(quint32 requestID, const QByteArray &handle);
QByteArray extended(quint32 requestID, const QByteArray &name, const QList<QByteArray> &arguments);

// The first packet in `buffer`; on Complete, `consumed` is its length with
// the length field (the caller drops that many bytes).
Framing nextPacket(QByteArrayView buffer, Packet &packet, qsizetype &consumed);
// The request id of a reply (STATUS, HANDLE, DATA, NAME, ATTRS or
// EXTENDED_REPLY); nothing for any other packet or one too short to hold it.
std::optional<quint32> replyID(const Packet &packet);
std::optional<Version> parseVersion(const Packet &packet);
std::optional<Status> parseStatus(const Packet &packet);
// A HANDLE or DATA reply with nothing after its string.
std::optional<Handle> parseHandle(const Packet &packet);
std::optional<Data> parseData(const Packet &packet);
// Hands the names of a NAME reply to `take`, in order, until it returns
// false; false when the reply is not one, holds no name, or is malformed
// (the names before the fault were handed on).
bool forEachName(const Packet &packet, const std::function<bool(const Name &)> &take);

} // namespace SFTPPacketCodec
