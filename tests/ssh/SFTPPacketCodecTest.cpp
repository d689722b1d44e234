#include "ssh/SFTPPacketCodec.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace SFTPPacketCodec;

namespace {

QByteArray u32(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

QByteArray packet(quint8 type, const QByteArray &body)
{
    return u32(quint32(body.size() + 1)) + char(type) + body;
}

QByteArray str(const QByteArray &value)
{
    return u32(quint32(value.size())) + value;
}

} // namespace

TEST(SFTPPacketCodec, BuildsInitAndExtendedAsTheProtocolLaysThemOut)
{
    EXPECT_EQ(init(), packet(typeInit, u32(3)));
    EXPECT_EQ(extended(7, "posix-rename@openssh.com", {"/a", "/b"}),
              packet(typeExtended, u32(7) + str("posix-rename@openssh.com") + str("/a") + str("/b")));
}

TEST(SFTPPacketCodec, ReadsVersionAndStatusAcrossPartialReads)
{
    const QByteArray version = packet(typeVersion, u32(3) + str("posix-rename@openssh.com") + str("1"));
    const QByteArray status = packet(typeStatus, u32(9) + u32(4) + str("Failure") + str(""));
    const QByteArray stream = version + status;
    // Fed a byte at a time, both come out whole and in order.
    QByteArray buffer;
    QList<Packet> packets;
    for (const char byte : stream) {
        buffer.append(byte);
        Packet next;
        while (takePacket(buffer, next) == Framing::Complete)
            packets.append(next);
    }
    ASSERT_EQ(packets.size(), 2);
    const auto parsedVersion = parseVersion(packets[0]);
    ASSERT_TRUE(parsedVersion.has_value());
    EXPECT_EQ(parsedVersion->version, 3u);
    EXPECT_EQ(parsedVersion->extensions, (QList<QPair<QByteArray, QByteArray>>{{"posix-rename@openssh.com", "1"}}));
    const auto parsedStatus = parseStatus(packets[1]);
    ASSERT_TRUE(parsedStatus.has_value());
    EXPECT_EQ(parsedStatus->requestID, 9u);
    EXPECT_EQ(parsedStatus->code, 4u);
    EXPECT_EQ(parsedStatus->message, "Failure");
    EXPECT_FALSE(parseStatus(packets[0]).has_value()) << "a packet of another type";
}

TEST(SFTPPacketCodec, RefusesMalformedPackets)
{
    QByteArray empty = u32(0);
    Packet packet;
    EXPECT_EQ(takePacket(empty, packet), Framing::Malformed);
    QByteArray huge = u32(maximumPacketLength + 1) + QByteArray(8, 'x');
    EXPECT_EQ(takePacket(huge, packet), Framing::Malformed);

    const Packet cases[] = {
        {typeVersion, {}},
        {typeVersion, u32(3) + str("name")},                 // extension without data
        {typeVersion, u32(3) + u32(0xFFFFFFFF)},              // string longer than the packet
        {typeVersion, u32(3) + u32(5) + "abc"},               // string cut short
        {typeStatus, u32(1)},                                 // no code
    };
    for (const Packet &bad : cases)
        EXPECT_FALSE(parseVersion(bad).has_value() || parseStatus(bad).has_value()) << bad.body.toHex().constData();
}

TEST(SFTPPacketCodec, FuzzedInputNeverReadsPastItsEnd)
{
    QRandomGenerator generator(77);
    for (int round = 0; round < 20000; ++round) {
        QByteArray buffer(qsizetype(generator.bounded(64)), Qt::Uninitialized);
        for (char &byte : buffer)
            byte = char(generator.bounded(256));
        // Often a plausible length, so that the parsers see bodies too.
        if (buffer.size() >= 5 && generator.bounded(2) == 0) {
            const quint32 length = quint32(buffer.size() - 4);
            buffer.replace(0, 4, u32(length));
            buffer[4] = char(generator.bounded(2) == 0 ? typeVersion : typeStatus);
        }
        Packet packet;
        const qsizetype before = buffer.size();
        const Framing framing = takePacket(buffer, packet);
        if (framing != Framing::Complete) {
            EXPECT_EQ(buffer.size(), before);
            continue;
        }
        EXPECT_EQ(packet.body.size() + 5, before - buffer.size());
        parseVersion(packet);
        parseStatus(packet);
    }
}
