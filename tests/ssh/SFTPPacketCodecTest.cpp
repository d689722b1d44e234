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

QByteArray u64(quint64 value)
{
    return u32(quint32(value >> 32)) + u32(quint32(value));
}

QByteArray packet(quint8 type, const QByteArray &body)
{
    return u32(quint32(body.size() + 1)) + char(type) + body;
}

QByteArray str(const QByteArray &value)
{
    return u32(quint32(value.size())) + value;
}

// Every packet that can be cut from the front of `stream`, as a reader fed
// in chunks of `chunk` bytes sees them.
QList<Packet> packetsOf(const QByteArray &stream, qsizetype chunk)
{
    QByteArray buffer;
    QList<Packet> packets;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        buffer.append(stream.mid(at, chunk));
        Packet next;
        qsizetype consumed = 0;
        while (nextPacket(buffer, next, consumed) == Framing::Complete) {
            packets.append(next);
            buffer.remove(0, consumed);
        }
    }
    return packets;
}

// Runs every reply parser on the packet; none may read past its body.
void parseAsEveryReply(const Packet &packet)
{
    const auto id = replyID(packet);
    EXPECT_EQ(id.has_value(), packet.body.size() >= 4 && ((packet.type >= 101 && packet.type <= 105) || packet.type == 201));
    if (const auto data = parseData(packet))
        EXPECT_EQ(data->bytes.size() + 8, packet.body.size()) << "nothing trails the data";
    if (const auto handle = parseHandle(packet))
        EXPECT_EQ(handle->handle.size() + 8, packet.body.size());
    if (const auto status = parseStatus(packet))
        EXPECT_LE(status->message.size() + 8, packet.body.size());
    parseVersion(packet);
    const char *const begin = packet.body.constData();
    const char *const end = begin + packet.body.size();
    forEachName(packet, [&](const Name &name) {
        for (const QByteArrayView view : {name.name, name.longName})
            EXPECT_TRUE(view.isEmpty() || (view.constData() >= begin && view.constData() + view.size() <= end));
        return true;
    });
}

// A NAME reply's entries as the codec hands them on.
struct ReadName
{
    QByteArray name;
    QByteArray longName;
    std::optional<quint64> size;
    std::optional<quint32> permissions;
    std::optional<quint32> modificationTime;

    friend bool operator==(const ReadName &, const ReadName &) = default;
};

std::optional<QList<ReadName>> namesOf(const Packet &reply)
{
    QList<ReadName> names;
    if (!forEachName(reply, [&](const Name &read) {
            names.append({read.name.toByteArray(), read.longName.toByteArray(), read.attributes.size,
                          read.attributes.permissions, read.attributes.modificationTime});
            return true;
        }))
        return std::nullopt;
    return names;
}

} // namespace

TEST(SFTPPacketCodec, BuildsRequestsAsTheProtocolLaysThemOut)
{
    EXPECT_EQ(init(), packet(typeInit, u32(3)));
    EXPECT_EQ(extended(7, "posix-rename@openssh.com", {"/a", "/b"}),
              packet(typeExtended, u32(7) + str("posix-rename@openssh.com") + str("/a") + str("/b")));
    // Flags, then attributes holding only the permissions (flag 0x04).
    EXPECT_EQ(open(8, "/tmp/f", openWrite | openCreate | openExclusive, 0600),
              packet(typeOpen, u32(8) + str("/tmp/f") + u32(0x2A) + u32(0x04) + u32(0600)));
    EXPECT_EQ(close(9, "h1"), packet(typeClose, u32(9) + str("h1")));
    const quint64 beyond4GiB = (quint64(5) << 32) + 65536;
    EXPECT_EQ(read(10, "h1", beyond4GiB, 65536), packet(typeRead, u32(10) + str("h1") + u64(beyond4GiB) + u32(65536)));
    EXPECT_EQ(write(11, "h1", 65536, "abc"), packet(typeWrite, u32(11) + str("h1") + u64(65536) + str("abc")));
    EXPECT_EQ(remove(12, "/tmp/.f.ottavel-new-1"), packet(typeRemove, u32(12) + str("/tmp/.f.ottavel-new-1")));
    EXPECT_EQ(opendir(13, "/srv"), packet(typeOpendir, u32(13) + str("/srv")));
    EXPECT_EQ(readdir(14, "h2"), packet(typeReaddir, u32(14) + str("h2")));
}

// A listing's names are kept as the server sent them, a NUL inside one
// included (libssh cuts such a name there, into another name), with the
// attributes the listing keeps, whichever others come with them; a reply
// larger than any other packet taken, of one long name, is taken whole, so
// that the listing sees the name's length.
TEST(SFTPPacketCodec, ReadsListedNamesExactlyAsSent)
{
    const QByteArray nul("nul\0byte", 8);
    const QByteArray reply = packet(
        typeName, u32(5) + u32(3)
            // Size, owner, permissions, times and two extended pairs.
            + str(nul) + str("-rw-r--r-- 1 u g 8 Nov 14 22:13 " + nul) + u32(0x8000000F) + u64(8) + u32(1000)
            + u32(1000) + u32(0100644) + u32(1) + u32(1700000000) + u32(2) + str("a@x") + str("1") + str("b@x")
            + str("")
            // No attributes at all.
            + str("plain") + str("") + u32(0)
            // Permissions only.
            + str("d") + str("drwx") + u32(0x04) + u32(040755));
    const auto names = namesOf(packetsOf(reply, 7).value(0));
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(*names, (QList<ReadName>{
                          {nul, "-rw-r--r-- 1 u g 8 Nov 14 22:13 " + nul, 8, 0100644, 1700000000},
                          {"plain", "", std::nullopt, std::nullopt, std::nullopt},
                          {"d", "drwx", std::nullopt, 040755, std::nullopt},
                      }));
    // The names after one that `take` refused are not read.
    int taken = 0;
    EXPECT_TRUE(forEachName(packetsOf(reply, 1 << 20).value(0), [&](const Name &) { return ++taken < 2; }));
    EXPECT_EQ(taken, 2);

    const QByteArray longName(maximumPacketLength + 1, 'n');
    const QList<Packet> long_ = packetsOf(packet(typeName, u32(6) + u32(1) + str(longName) + str("") + u32(0)), 1 << 20);
    ASSERT_EQ(long_.size(), 1);
    EXPECT_EQ(namesOf(long_[0])->value(0).name.size(), longName.size());
}

TEST(SFTPPacketCodec, ReadsRepliesAcrossPartialReads)
{
    const QByteArray stream = packet(typeVersion, u32(3) + str("posix-rename@openssh.com") + str("1"))
        + packet(typeStatus, u32(9) + u32(4) + str("Failure") + str("")) + packet(typeHandle, u32(10) + str(QByteArray("h\0x", 3)))
        + packet(typeData, u32(11) + str(QByteArray(70000, 'd'))) + packet(typeStatus, u32(12) + u32(1));
    for (const qsizetype chunk : {1, 3, 4096, 1 << 20}) {
        SCOPED_TRACE(chunk);
        const QList<Packet> packets = packetsOf(stream, chunk);
        ASSERT_EQ(packets.size(), 5);
        const auto version = parseVersion(packets[0]);
        ASSERT_TRUE(version.has_value());
        EXPECT_EQ(version->version, 3u);
        EXPECT_EQ(version->extensions, (QList<QPair<QByteArray, QByteArray>>{{"posix-rename@openssh.com", "1"}}));
        EXPECT_FALSE(replyID(packets[0]).has_value()) << "VERSION answers no request";

        const auto status = parseStatus(packets[1]);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->requestID, 9u);
        EXPECT_EQ(status->code, 4u);
        EXPECT_EQ(status->message, "Failure");

        const auto handle = parseHandle(packets[2]);
        ASSERT_TRUE(handle.has_value());
        EXPECT_EQ(handle->handle, QByteArray("h\0x", 3)) << "a handle is bytes, not text";

        const auto data = parseData(packets[3]);
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(data->requestID, 11u);
        EXPECT_EQ(data->bytes, QByteArray(70000, 'd'));

        // A version 3 server may leave out the message of a status.
        const auto endOfFile = parseStatus(packets[4]);
        ASSERT_TRUE(endOfFile.has_value());
        EXPECT_EQ(endOfFile->code, statusEndOfFile);

        EXPECT_EQ(replyID(packets[1]), 9u);
        EXPECT_EQ(replyID(packets[3]), 11u);
        EXPECT_FALSE(parseStatus(packets[3]).has_value()) << "a packet of another type";
        EXPECT_FALSE(parseData(packets[2]).has_value());
    }
}

TEST(SFTPPacketCodec, KeepsAStatusMessageShortEnoughToShow)
{
    // Three-byte characters, so that the bound falls inside one of them.
    const QByteArray euro = "\xE2\x82\xAC";
    QByteArray huge = "x";
    while (huge.size() < 200 * 1024)
        huge += euro;
    const auto status = parseStatus(Packet{typeStatus, u32(7) + u32(4) + str(huge) + str("")});
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->message, "x" + euro.repeated((maximumStatusMessageLength - 1) / 3) + "\xE2\x80\xA6")
        << "whole characters, then an ellipsis";

    const QByteArray longest(maximumStatusMessageLength, 'm');
    EXPECT_EQ(parseStatus(Packet{typeStatus, u32(7) + u32(4) + str(longest)})->message, longest);
}

TEST(SFTPPacketCodec, RefusesMalformedPackets)
{
    Packet parsed;
    qsizetype consumed = 0;
    EXPECT_EQ(nextPacket(u32(0), parsed, consumed), Framing::Malformed);
    EXPECT_EQ(nextPacket(u32(maximumPacketLength + 1) + QByteArray(8, 'x'), parsed, consumed), Framing::Malformed);
    EXPECT_EQ(nextPacket(u32(maximumNameReplyLength + 1) + char(typeName) + QByteArray(8, 'x'), parsed, consumed),
              Framing::Malformed);
    EXPECT_EQ(nextPacket(u32(maximumPacketLength + 1) + char(typeName), parsed, consumed), Framing::NeedMore);

    const QByteArray attributes = u32(0x0D) + u64(1) + u32(0644) + u32(1) + u32(2);
    const Packet badNames[] = {
        {typeName, u32(1)},                                                  // no count
        {typeName, u32(1) + u32(0)},                                         // no name
        {typeName, u32(1) + u32(2) + str("a") + str("") + u32(0)},           // fewer names than counted
        {typeName, u32(1) + u32(1) + str("a") + str("")},                    // no attributes
        {typeName, u32(1) + u32(1) + str("a") + str("") + attributes.chopped(1)}, // attributes cut short
        {typeName, u32(1) + u32(1) + str("a") + str("") + u32(0x80000000) + u32(1) + str("x")}, // pair cut short
        {typeName, u32(1) + u32(1) + str("a") + str("") + u32(0) + "x"},     // something after the names
        {typeName, u32(1) + u32(1) + u32(0xFFFFFFFF) + "a"},                 // name longer than the packet
        {typeData, u32(1) + u32(1) + str("a") + str("") + u32(0)},           // not a NAME reply
    };
    for (const Packet &bad : badNames) {
        SCOPED_TRACE(bad.body.toHex().constData());
        EXPECT_FALSE(namesOf(bad).has_value());
    }

    const Packet cases[] = {
        {typeVersion, {}},
        {typeVersion, u32(3) + str("name")},                   // extension without data
        {typeVersion, u32(3) + u32(0xFFFFFFFF)},                // string longer than the packet
        {typeVersion, u32(3) + u32(5) + "abc"},                 // string cut short
        {typeStatus, u32(1)},                                   // no code
        {typeData, u32(1)},                                     // no data
        {typeData, u32(1) + u32(10) + "short"},                 // data cut short
        {typeData, u32(1) + str("abc") + "x"},                  // something after the data
        {typeData, u32(1) + u32(0x80000000) + "abc"},           // a length that is negative as a signed value
        {typeHandle, u32(2)},                                   // no handle
        {typeHandle, u32(2) + str("h") + str("extra")},         // something after the handle
        {typeStatus, {}},                                       // no id
    };
    for (const Packet &bad : cases) {
        SCOPED_TRACE(bad.body.toHex().constData());
        EXPECT_FALSE(parseVersion(bad).has_value());
        EXPECT_FALSE(parseStatus(bad).has_value());
        EXPECT_FALSE(parseData(bad).has_value());
        EXPECT_FALSE(parseHandle(bad).has_value());
    }
    EXPECT_FALSE(replyID(Packet{typeStatus, u32(1).left(3)}).has_value());
    EXPECT_FALSE(replyID(Packet{typeRead, u32(1)}).has_value()) << "a request is no reply";
}

// Random bytes, and valid replies with bytes changed, cut or added, through
// the framing and every reply parser. The sizes stay small so that it runs
// in well under a second.
TEST(SFTPPacketCodec, FuzzedRepliesNeverReadPastTheirEnd)
{
    const QByteArray valid[] = {
        packet(typeVersion, u32(3) + str("posix-rename@openssh.com") + str("1")),
        packet(typeStatus, u32(9) + u32(4) + str("Failure") + str("en")),
        packet(typeStatus, u32(9) + u32(1)),
        packet(typeHandle, u32(10) + str("handle")),
        packet(typeData, u32(11) + str(QByteArray(300, 'd'))),
        packet(typeName, u32(12) + u32(2) + str(QByteArray("a\0b", 3)) + str("-rw") + u32(0x8000000F) + u64(3)
                             + u32(1) + u32(1) + u32(0644) + u32(1) + u32(2) + u32(1) + str("e") + str("v") + str("c")
                             + str("") + u32(0)),
    };
    QRandomGenerator generator(77);
    for (int round = 0; round < 40000; ++round) {
        QByteArray buffer;
        if (round % 2 == 0) {
            buffer = valid[generator.bounded(int(std::size(valid)))];
            for (int edits = 1 + generator.bounded(4); edits > 0; --edits) {
                const int at = generator.bounded(int(buffer.size()) + 1);
                switch (generator.bounded(3)) {
                case 0:
                    if (at < buffer.size())
                        buffer[at] = char(generator.bounded(256));
                    break;
                case 1:
                    buffer.truncate(at);
                    break;
                default:
                    buffer.insert(at, char(generator.bounded(256)));
                }
            }
        } else {
            buffer.resize(generator.bounded(64));
            for (char &byte : buffer)
                byte = char(generator.bounded(256));
            // Often a plausible length and reply type, so that the parsers
            // see bodies too.
            if (buffer.size() >= 5 && generator.bounded(2) == 0) {
                buffer.replace(0, 4, u32(quint32(buffer.size() - 4)));
                buffer[4] = char(101 + generator.bounded(5));
            }
        }
        Packet parsed;
        qsizetype consumed = 0;
        if (nextPacket(buffer, parsed, consumed) != Framing::Complete)
            continue;
        ASSERT_EQ(parsed.body.size() + 5, consumed);
        ASSERT_LE(consumed, buffer.size());
        parseAsEveryReply(parsed);
    }
}
