/*
 * Builds SFTP version 3 request packets, frames the server's replies and parses them. Each builder
 * uses started() to begin a packet with a length placeholder and a type byte, appends big-endian
 * fields and length-prefixed strings, and then has finished() write the length. On the way in,
 * nextPacket() cuts one framed packet from the stream and replyID() lets the caller match it to
 * its request. The parse functions then read the body through Reader, which gives nothing rather
 * than read past the end, so one short field makes the whole parse give nothing.
 */
#include "ssh/SFTPPacketCodec.h"

#include "common/StringExtensions.h"

#include <QtEndian>

namespace {

// Four bytes in network order, most significant first, as every SFTP integer is sent.
void appendUint32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendUint64(QByteArray &out, quint64 value)
{
    char bytes[8];
    qToBigEndian(value, bytes);
    out.append(bytes, 8);
}

// An SFTP string is a uint32 byte count followed by the bytes, with no terminator, so a NUL inside
// the bytes is carried as it is.
void appendString(QByteArray &out, QByteArrayView value)
{
    appendUint32(out, quint32(value.size()));
    out.append(value);
}

// A packet of the type whose length is filled in by finished(): the body
// is written once, straight into the packet.
QByteArray started(quint8 type)
{
    // Four zero bytes hold the length's place, so the body is appended once and never shifted to
    // make room for the length.
    QByteArray packet(4, '\0');
    packet.append(char(type));
    return packet;
}

QByteArray finished(QByteArray packet)
{
    // The length field counts the type byte and the body but not itself. An INIT is 9 bytes in
    // all, so 5 is written.
    qToBigEndian(quint32(packet.size() - 4), packet.data());
    return packet;
}

QByteArray shortenedMessage(const QByteArray &message)
{
    // A message within the limit is returned unchanged. A longer one is cut and then gets the
    // ellipsis, so the result can run a few bytes past the limit.
    if (message.size() <= SFTPPacketCodec::maximumStatusMessageLength)
        return message;
    return utf8Prefix(message, SFTPPacketCodec::maximumStatusMessageLength) + "\u2026";
}

// A request up to its handle.
QByteArray startedWithHandle(quint8 type, quint32 requestID, const QByteArray &handle)
{
    QByteArray packet = started(type);
    appendUint32(packet, requestID);
    appendString(packet, handle);
    return packet;
}

// Reads from a packet body without ever going past its end.
class Reader
{
public:
    explicit Reader(QByteArrayView data)
        : m_data(data)
    {
    }

    std::optional<quint32> uint32()
    {
        // The check compares what remains, so a read at the very end sees 0 bytes left and fails
        // without moving the offset.
        if (m_data.size() - m_offset < 4)
            return std::nullopt;
        const quint32 value = qFromBigEndian<quint32>(m_data.constData() + m_offset);
        m_offset += 4;
        return value;
    }

    std::optional<quint64> uint64()
    {
        const auto high = uint32();
        // The low half is read only when the high half was. After a failed read, every caller
        // abandons the whole parse, so the offset left behind never matters.
        const auto low = high ? uint32() : std::nullopt;
        if (!low)
            return std::nullopt;
        return quint64(*high) << 32 | *low;
    }

    std::optional<QByteArrayView> stringView()
    {
        const auto length = uint32();
        // Both sides are widened to 64 bits so that a declared length near 4 GiB cannot wrap. A
        // length longer than what remains fails.
        if (!length || quint64(*length) > quint64(m_data.size() - m_offset))
            return std::nullopt;
        // The result is a view into the packet's bytes and is valid only while they live; string()
        // copies when the value must outlive them.
        const QByteArrayView value = m_data.sliced(m_offset, qsizetype(*length));
        m_offset += qsizetype(*length);
        return value;
    }

    std::optional<QByteArray> string()
    {
        const auto value = stringView();
        return value ? std::optional(value->toByteArray()) : std::nullopt;
    }

    // This is true only at the exact end; the parsers use it to refuse trailing bytes.
    bool atEnd() const { return m_offset == m_data.size(); }

private:
    QByteArrayView m_data;
    qsizetype m_offset = 0;
};

// Version 3's attributes, of which the listing keeps size, permissions and
// modification time; nothing when they end before their flags say.
std::optional<SFTPPacketCodec::Attributes> attributes(Reader &reader)
{
    constexpr quint32 sizeFlag = 0x1;
    constexpr quint32 ownerFlag = 0x2;
    constexpr quint32 permissionsFlag = 0x4;
    constexpr quint32 timesFlag = 0x8;
    constexpr quint32 extendedFlag = 0x80000000;
    // Each flag bit says whether its field follows, in this fixed order. A field whose bit is
    // clear is absent and stays nothing in the result.
    const auto flags = reader.uint32();
    if (!flags)
        return std::nullopt;
    SFTPPacketCodec::Attributes read;
    // The assignment stores the optional and the test fails when the read did, so a size flag with
    // fewer than 8 bytes left refuses the whole attributes.
    if (*flags & sizeFlag && !(read.size = reader.uint64()))
        return std::nullopt;
    // Owner and group ids are read only to step past them.
    if (*flags & ownerFlag && !(reader.uint32() && reader.uint32()))
        return std::nullopt;
    if (*flags & permissionsFlag && !(read.permissions = reader.uint32()))
        return std::nullopt;
    // Access time comes first and is skipped; only the modification time is kept.
    if (*flags & timesFlag && !(reader.uint32() && (read.modificationTime = reader.uint32())))
        return std::nullopt;
    if (*flags & extendedFlag) {
        const auto count = reader.uint32();
        if (!count)
            return std::nullopt;
        // Each extension is a type string and a data string, both skipped. A count of 3 consumes
        // six strings, and a count too large for the body fails at the first string past the end.
        for (quint32 i = 0; i < *count; ++i) {
            if (!reader.stringView() || !reader.stringView())
                return std::nullopt;
        }
    }
    return read;
}

// A reply holding a request id and one string, and nothing more.
template<typename Reply>
std::optional<Reply> idAndString(const SFTPPacketCodec::Packet &packet, quint8 type)
{
    if (packet.type != type)
        return std::nullopt;
    Reader reader(packet.body);
    const auto id = reader.uint32();
    const auto value = id ? reader.string() : std::nullopt;
    // Bytes after the string refuse the reply.
    if (!value || !reader.atEnd())
        return std::nullopt;
    return Reply{*id, *value};
}

} // namespace

namespace SFTPPacketCodec {

QByteArray init(quint32 version)
{
    QByteArray packet = started(typeInit);
    appendUint32(packet, version);
    return finished(std::move(packet));
}

QByteArray open(quint32 requestID, const QByteArray &path, quint32 flags, quint32 permissions)
{
    // The attributes carry only the permissions flag, so the server is asked to set nothing else
    // when it creates the file.
    constexpr quint32 permissionsAttribute = 0x04;
    QByteArray packet = started(typeOpen);
    appendUint32(packet, requestID);
    appendString(packet, path);
    appendUint32(packet, flags);
    appendUint32(packet, permissionsAttribute);
    appendUint32(packet, permissions);
    return finished(std::move(packet));
}

QByteArray close(quint32 requestID, const QByteArray &handle)
{
    return finished(startedWithHandle(typeClose, requestID, handle));
}

QByteArray read(quint32 requestID, const QByteArray &handle, quint64 offset, quint32 length)
{
    QByteArray packet = startedWithHandle(typeRead, requestID, handle);
    appendUint64(packet, offset);
    appendUint32(packet, length);
    return finished(std::move(packet));
}

QByteArray write(quint32 requestID, const QByteArray &handle, quint64 offset, QByteArrayView data)
{
    QByteArray packet = startedWithHandle(typeWrite, requestID, handle);
    // This reserves room for the 8-byte offset and the data's 4-byte length, so the bulk data is
    // appended without regrowing the array.
    packet.reserve(packet.size() + 12 + data.size());
    appendUint64(packet, offset);
    appendString(packet, data);
    return finished(std::move(packet));
}

QByteArray remove(quint32 requestID, const QByteArray &path)
{
    QByteArray packet = started(typeRemove);
    appendUint32(packet, requestID);
    appendString(packet, path);
    return finished(std::move(packet));
}

QByteArray opendir(quint32 requestID, const QByteArray &path)
{
    QByteArray packet = started(typeOpendir);
    appendUint32(packet, requestID);
    appendString(packet, path);
    return finished(std::move(packet));
}

QByteArray readdir(quint32 requestID, const QByteArray &handle)
{
    return finished(startedWithHandle(typeReaddir, requestID, handle));
}

QByteArray extended(quint32 requestID, const QByteArray &name, const QList<QByteArray> &arguments)
{
    QByteArray packet = started(typeExtended);
    appendUint32(packet, requestID);
    appendString(packet, name);
    for (const QByteArray &argument : arguments)
        appendString(packet, argument);
    return finished(std::move(packet));
}

Framing nextPacket(QByteArrayView buffer, Packet &packet, qsizetype &consumed)
{
    if (buffer.size() < 4)
        return Framing::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    // A length counts the type byte, so 0 cannot frame a packet.
    if (length == 0)
        return Framing::Malformed;
    if (length > maximumPacketLength) {
        // An oversized length is judged by the type byte, so that byte must be present first. Only
        // a NAME reply may go past 256 KiB, and then only up to 72 MiB.
        if (buffer.size() < 5)
            return Framing::NeedMore;
        if (quint8(buffer.at(4)) != typeName || length > maximumNameReplyLength)
            return Framing::Malformed;
    }
    // The sum is widened so that 4 plus a length near the 32-bit maximum cannot wrap. For example,
    // a length of 9 needs 13 buffered bytes, yields an 8-byte body and consumes 13.
    if (quint64(buffer.size()) < 4 + quint64(length))
        return Framing::NeedMore;
    packet.type = quint8(buffer.at(4));
    // The body is copied, so the packet outlives the caller's buffer, from which the consumed
    // bytes are dropped.
    packet.body = buffer.sliced(5, qsizetype(length) - 1).toByteArray();
    consumed = 4 + qsizetype(length);
    return Framing::Complete;
}

std::optional<quint32> replyID(const Packet &packet)
{
    constexpr quint8 firstReply = typeStatus; // STATUS, HANDLE, DATA, NAME, ATTRS
    constexpr quint8 lastReply = 105;
    constexpr quint8 extendedReply = 201;
    if ((packet.type < firstReply || packet.type > lastReply) && packet.type != extendedReply)
        return std::nullopt;
    // Only the first field is read. Every reply type listed starts with its id, and the rest is
    // left to the parsers.
    return Reader(packet.body).uint32();
}

std::optional<Version> parseVersion(const Packet &packet)
{
    if (packet.type != typeVersion)
        return std::nullopt;
    Reader reader(packet.body);
    Version version;
    const auto number = reader.uint32();
    if (!number)
        return std::nullopt;
    version.version = *number;
    // The rest of the body is name and data pairs. A name with no data after it refuses the whole
    // VERSION.
    while (!reader.atEnd()) {
        const auto name = reader.string();
        const auto data = name ? reader.string() : std::nullopt;
        if (!data)
            return std::nullopt;
        version.extensions.append({*name, *data});
    }
    return version;
}

std::optional<Status> parseStatus(const Packet &packet)
{
    if (packet.type != typeStatus)
        return std::nullopt;
    Reader reader(packet.body);
    const auto id = reader.uint32();
    // A status without its code is refused. Whatever follows the message, the language tag
    // included, is never read.
    const auto code = id ? reader.uint32() : std::nullopt;
    if (!code)
        return std::nullopt;
    // Version 3 servers may leave out the message and its language tag.
    return Status{*id, *code, shortenedMessage(reader.string().value_or(QByteArray()))};
}

std::optional<Handle> parseHandle(const Packet &packet)
{
    return idAndString<Handle>(packet, typeHandle);
}

std::optional<Data> parseData(const Packet &packet)
{
    return idAndString<Data>(packet, typeData);
}

bool forEachName(const Packet &packet, const std::function<bool(const Name &)> &take)
{
    if (packet.type != typeName)
        return false;
    Reader reader(packet.body);
    const auto id = reader.uint32();
    const auto count = id ? reader.uint32() : std::nullopt;
    // A reply without a name is no answer to READDIR, which ends a folder
    // with a status.
    if (!count || *count == 0)
        return false;
    // Names are read one at a time, so a fault in the third name fails only after the first two
    // were handed on.
    for (quint32 i = 0; i < *count; ++i) {
        const auto name = reader.stringView();
        const auto longName = name ? reader.stringView() : std::nullopt;
        const auto read = longName ? attributes(reader) : std::nullopt;
        if (!read)
            return false;
        // When take stops early, the result is true and the rest of the body is not checked.
        if (!take(Name{*name, *longName, *read}))
            return true;
    }
    // Once all the counted names are read, any leftover bytes make the reply malformed.
    return reader.atEnd();
}

} // namespace SFTPPacketCodec
