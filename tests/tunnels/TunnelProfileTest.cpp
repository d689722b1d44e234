/*
 * Checks TunnelProfile's parsing of port text, its total sort order, the trimming done by
 * normalized and configuration, and its JSON list decoding and encoding. The profile helper gives
 * every profile the same host id and by default remote db:5432, so each test changes only the
 * fields it compares. decodeList is shown to accept unknown keys and missing optional ones, to
 * fill defaults that encodeList then writes out, and to reject the whole list when any one entry
 * has a wrong type, a missing key or a bad id.
 */
#include "common/ReferenceDate.h"
#include "common/UuidText.h"
#include "tunnels/TunnelProfile.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Dereferences the parsed id, so every id text passed in must be a valid UUID.
TunnelProfile profile(const QString &id, const QString &name, const QString &bind, qint64 localPort,
                      const QString &remote = u"db"_s, qint64 remotePort = 5432)
{
    TunnelProfile p;
    p.id = *UuidText::parse(id);
    p.name = name;
    p.hostID = *UuidText::parse(u"00000000-0000-0000-0000-0000000000AA"_s);
    p.localBindHost = bind;
    p.localPort = localPort;
    p.remoteHost = remote;
    p.remotePort = remotePort;
    return p;
}

} // namespace

// parsePort takes ASCII decimal digits with surrounding whitespace, one optional plus and leading
// zeros, within 1 to 65535; zero, any minus, digits of other scripts, separators, inner spaces and
// numbers too large for 64 bits give nullopt.
TEST(TunnelProfileTest, ParsePortAcceptsOnlyPlainDecimalPorts)
{
    const struct
    {
        QString text;
        std::optional<qint64> port;
    } cases[] = {
        {u" 8080 "_s, 8080},
        {u"+22"_s, 22},
        {u"0022"_s, 22},
        {u"65535"_s, 65535},
        {u"1"_s, 1},
        {u"\n443\t"_s, 443},
        {u"0"_s, std::nullopt},
        {u"-1"_s, std::nullopt},
        {u"-0"_s, std::nullopt},
        {u"65536"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {u"+"_s, std::nullopt},
        {u"-"_s, std::nullopt},
        {u"+-8"_s, std::nullopt},
        {u"80a"_s, std::nullopt},
        {u"80 80"_s, std::nullopt},
        {u"１２"_s, std::nullopt},
        {u"٨٠"_s, std::nullopt},
        {u"1,000"_s, std::nullopt},
        {u"99999999999999999999999"_s, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TunnelProfile::parsePort(c.text), c.port) << c.text.toStdString();
}

TEST(TunnelProfileTest, OrderIsTotalAndUsesDisplayNameWithoutCase)
{
    const TunnelProfile idB = profile(u"00000000-0000-0000-0000-00000000000B"_s, u"web"_s, u"127.0.0.1"_s, 8080);
    const TunnelProfile idA = profile(u"00000000-0000-0000-0000-00000000000A"_s, u"Web"_s, u"127.0.0.1"_s, 8080);
    const TunnelProfile port443 = profile(u"00000000-0000-0000-0000-000000000001"_s, u"WEB"_s, u"127.0.0.1"_s, 443);
    const TunnelProfile bindA = profile(u"00000000-0000-0000-0000-000000000002"_s, u"web"_s, u"0.0.0.0"_s, 9999);
    const TunnelProfile remoteA = profile(u"00000000-0000-0000-0000-000000000003"_s, u"Web"_s, u"127.0.0.1"_s, 8080,
                                          u"alpha"_s, 9);
    const TunnelProfile remotePort1 = profile(u"00000000-0000-0000-0000-000000000004"_s, u"Web"_s, u"127.0.0.1"_s,
                                              8080, u"db"_s, 1);
    const TunnelProfile untitled = profile(u"00000000-0000-0000-0000-000000000005"_s, u""_s, u"127.0.0.1"_s, 1);
    const TunnelProfile tea = profile(u"00000000-0000-0000-0000-000000000006"_s, u"Tea"_s, u"127.0.0.1"_s, 1);
    const TunnelProfile uo = profile(u"00000000-0000-0000-0000-000000000007"_s, u"Uo"_s, u"127.0.0.1"_s, 1);

    // Shuffled input, so the result shows only what sort does.
    QList<TunnelProfile> list{idB, uo, untitled, remotePort1, idA, port443, tea, remoteA, bindA};
    // An empty name sorts as its display name; ids compare as text, so idA's ...0A comes before
    // idB's ...0B though the names differ only in case.
    TunnelProfile::sort(list);
    // "Untitled Tunnel" sorts between "Tea" and "Uo"; equal names go by bind
    // host, local port (443 before 8080), remote host, remote port, id text.
    const QList<TunnelProfile> expected{tea, untitled, uo, bindA, port443, remoteA, remotePort1, idA, idB};
    EXPECT_EQ(list, expected);
    // The order is strict: no profile sorts before itself, which the sort needs from its
    // comparator.
    for (const TunnelProfile &p : list)
        EXPECT_FALSE(TunnelProfile::areInIncreasingOrder(p, p));
}

TEST(TunnelProfileTest, DisplayNameAndNormalisation)
{
    TunnelProfile p = profile(u"00000000-0000-0000-0000-000000000001"_s, u"  db  "_s, u" 127.0.0.1\n"_s, 0,
                              u"\tDB.internal "_s, 70000);
    // Whitespace is trimmed from the name and both hosts, the remote host keeps its case, and
    // out-of-range ports are kept as given.
    const TunnelProfile normal = p.normalized();
    EXPECT_EQ(normal.name, u"db"_s);
    EXPECT_EQ(normal.localBindHost, u"127.0.0.1"_s);
    EXPECT_EQ(normal.remoteHost, u"DB.internal"_s);
    EXPECT_EQ(normal.localPort, 0) << "ports are never clamped";
    EXPECT_EQ(normal.remotePort, 70000);
    // configuration gives trimmed hosts even from a profile that was not normalized.
    EXPECT_EQ(p.configuration(), (LocalPortForwardConfiguration{u"127.0.0.1"_s, 0, u"DB.internal"_s, 70000}));
    p.name = u"   "_s;
    // A whitespace-only name normalizes to empty, and displayName then falls back.
    EXPECT_EQ(p.normalized().displayName(), u"Untitled Tunnel"_s);
}

TEST(TunnelProfileTest, ReadsLenientlyAndWritesEveryKey)
{
    // Lowercase id hex, padded strings, out-of-range ports and an unknown key, all accepted.
    const QByteArray file = R"([{"id":"0000000a-0000-0000-0000-00000000000b","name":"  Postgres ",)"
                            R"("hostID":"00000000-0000-0000-0000-0000000000AA","localBindHost":" 127.0.0.1",)"
                            R"("localPort":0,"remoteHost":"db ","remotePort":70000,"extra":true}])";
    const auto decoded = TunnelProfile::decodeList(file);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->size(), 1);
    const TunnelProfile &p = decoded->first();
    // The id is written back in uppercase.
    EXPECT_EQ(UuidText::toString(p.id), u"0000000A-0000-0000-0000-00000000000B"_s);
    EXPECT_EQ(p.name, u"Postgres"_s);
    EXPECT_EQ(p.localBindHost, u"127.0.0.1"_s);
    EXPECT_EQ(p.remoteHost, u"db"_s);
    EXPECT_EQ(p.localPort, 0);
    EXPECT_EQ(p.remotePort, 70000);
    // Missing autoStart and modifiedAt default to false and to ReferenceDate's distant past.
    EXPECT_FALSE(p.autoStart);
    EXPECT_EQ(p.modifiedAt, ReferenceDate::distantPast());

    const QJsonArray written = QJsonDocument::fromJson(TunnelProfile::encodeList(*decoded)).array();
    const QJsonObject object = written.first().toObject();
    // Nine keys: the seven read plus autoStart and modifiedAt; the unknown key is not kept.
    EXPECT_EQ(object.keys().size(), 9);
    EXPECT_EQ(object.value("id"_L1).toString(), u"0000000A-0000-0000-0000-00000000000B"_s);
    EXPECT_EQ(object.value("autoStart"_L1), QJsonValue(false));
    // modifiedAt is written as a JSON number; this is the value the distant past encodes to.
    EXPECT_EQ(object.value("modifiedAt"_L1).toDouble(), -63114076800.0);
    // The list is written compact, without line breaks.
    EXPECT_FALSE(TunnelProfile::encodeList(*decoded).contains('\n'));
    // Decoding what was encoded gives back the same list.
    EXPECT_EQ(TunnelProfile::decodeList(TunnelProfile::encodeList(*decoded)), decoded);
}

TEST(TunnelProfileTest, AnyBadProfileFailsTheWholeFile)
{
    // A valid entry whose %1 lets a case append extra keys.
    const QString good = uR"({"id":"00000000-0000-0000-0000-000000000001","name":"a",)"
                         uR"("hostID":"00000000-0000-0000-0000-0000000000AA","localBindHost":"h",)"
                         uR"("localPort":1,"remoteHost":"r","remotePort":2%1})"_s;
    // Bad cases: a port as a string, no name, a null name, a bad id, a numeric autoStart, a text
    // modifiedAt, a fractional port, an object instead of a list, a list holding a number, and
    // text that is not JSON.
    const QString cases[] = {
        good.arg(u""_s).replace(u"\"localPort\":1"_s, u"\"localPort\":\"1\""_s),
        good.arg(u""_s).replace(u"\"name\":\"a\","_s, u""_s),
        good.arg(u""_s).replace(u"\"name\":\"a\""_s, u"\"name\":null"_s),
        good.arg(u""_s).replace(u"000000000001"_s, u"not-a-uuid"_s),
        good.arg(u",\"autoStart\":1"_s),
        good.arg(u",\"modifiedAt\":\"yesterday\""_s),
        good.arg(u""_s).replace(u"\"remotePort\":2"_s, u"\"remotePort\":2.5"_s),
        u"{}"_s,
        u"[1]"_s,
        u"not json"_s,
    };
    // The good entry alone decodes, so each failure below comes from the bad part.
    ASSERT_TRUE(TunnelProfile::decodeList(u"[%1]"_s.arg(good.arg(u""_s)).toUtf8()).has_value());
    for (const QString &bad : cases) {
        // Object cases go after a good entry in one list, showing that one bad profile fails the
        // whole file; the others are used as the whole file.
        const QString file = bad.startsWith(u'{') && bad != u"{}"_s ? u"[%1,%2]"_s.arg(good.arg(u""_s), bad) : bad;
        EXPECT_FALSE(TunnelProfile::decodeList(file.toUtf8()).has_value()) << file.toStdString();
    }
}
