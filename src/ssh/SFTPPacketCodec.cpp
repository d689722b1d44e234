#include "ssh/SFTPPacketCodec.h"

#include <QtEndian>

namespace {

void appendUint32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendString(QByteArray &out, const QByteArray &value)
{
    appendUint32(out, quint32(value.size()));
    out.append(value);
}

QByteArray framed(quint8 type, const QByteArray &body)
{
    QByteArray packet;
    appendUint32(packet, quint32(body.size() + 1));
    packet.append(char(type));
    packet.append(body);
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

} // namespace

namespace SFTPPacketCodec {

QByteArray init(quint32 version)
{
    QByteArray body;
    appendUint32(body, version);
    return framed(typeInit, body);
}

QByteArray extended(quint32 requestID, const QByteArray &name, const QList<QByteArray> &arguments)
{
    QByteArray body;
    appendUint32(body, requestID);
    appendString(body, name);
    for (const QByteArray &argument : arguments)
        appendString(body, argument);
    return framed(typeExtended, body);
}

Framing takePacket(QByteArray &buffer, Packet &packet)
{
    if (buffer.size() < 4)
        return Framing::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length == 0 || length > maximumPacketLength)
        return Framing::Malformed;
    if (quint64(buffer.size()) < 4 + quint64(length))
        return Framing::NeedMore;
    packet.type = quint8(buffer.at(4));
    packet.body = buffer.sliced(5, qsizetype(length) - 1);
    buffer.remove(0, 4 + qsizetype(length));
    return Framing::Complete;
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
    const QByteArray message = reader.string().value_or(QByteArray());
    return Status{*id, *code, message};
}

} // namespace SFTPPacketCodec
