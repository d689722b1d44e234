#include "ssh/SFTPPacketCodec.h"

#include "common/StringExtensions.h"

#include <QtEndian>

namespace {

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

void appendString(QByteArray &out, QByteArrayView value)
{
    appendUint32(out, quint32(value.size()));
    out.append(value);
}

// A packet of the type whose length is filled in by finished(): the body
// is written once, straight into the packet.
QByteArray started(quint8 type)
{
    QByteArray packet(4, '\0');
    packet.append(char(type));
    return packet;
}

QByteArray finished(QByteArray packet)
{
    qToBigEndian(quint32(packet.size() - 4), packet.data());
    return packet;
}

QByteArray shortenedMessage(const QByteArray &message)
{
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
        if (m_data.size() - m_offset < 4)
            return std::nullopt;
        const quint32 value = qFromBigEndian<quint32>(m_data.constData() + m_offset);
        m_offset += 4;
        return value;
    }

    std::optional<QByteArray> string()
    {
        const auto length = uint32();
        if (!length || quint64(*length) > quint64(m_data.size() - m_offset))
            return std::nullopt;
        const QByteArray value = m_data.sliced(m_offset, qsizetype(*length)).toByteArray();
        m_offset += qsizetype(*length);
        return value;
    }

    bool atEnd() const { return m_offset == m_data.size(); }

private:
    QByteArrayView m_data;
    qsizetype m_offset = 0;
};

// A reply holding a request id and one string, and nothing more.
template<typename Reply>
std::optional<Reply> idAndString(const SFTPPacketCodec::Packet &packet, quint8 type)
{
    if (packet.type != type)
        return std::nullopt;
    Reader reader(packet.body);
    const auto id = reader.uint32();
    const auto value = id ? reader.string() : std::nullopt;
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
    if (length == 0 || length > maximumPacketLength)
        return Framing::Malformed;
    if (quint64(buffer.size()) < 4 + quint64(length))
        return Framing::NeedMore;
    packet.type = quint8(buffer.at(4));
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

} // namespace SFTPPacketCodec
