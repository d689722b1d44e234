/*
 * Checks the texts shown for local port-forward tunnels: the card and badge that TunnelPhaseLabel
 * derives from a snapshot's state and its failing-connections flag, the bind-host key
 * LocalTunnelSnapshot makes, the configuration and byte-count texts of TunnelStatusListModel, and
 * the order areInIncreasingOrder gives snapshots. Each test builds snapshots by hand, setting only
 * the fields its cases vary, and compares against literal strings and tone names, so any change of
 * wording or tone shows up here.
 */
#include "tunnels/LocalTunnelSnapshot.h"
#include "tunnels/TunnelPhaseLabel.h"
#include "tunnels/TunnelStatusListModel.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

TEST(TunnelPresentationTest, PhasesOfCardsAndBadges)
{
    // Shared by the listening and reconnecting states below: ::1 port 8080 forwarded to db port
    // 5432.
    const LocalPortForwardRuntimeInfo info{u"::1"_s, 8080, u"db"_s, 5432};
    // Attempt 2 of 10, why the connection ended, and the last attempt's error; the second detail
    // check below shows how each field reaches the text.
    const auto reconnecting = LocalTunnelState::reconnecting(info, {2, 10, u"The server ended the connection"_s, u"refused"_s});
    // Each row pairs a state and flag with the expected card and badge; an empty badge title and
    // tone mean no badge, as for idle.
    const struct
    {
        LocalTunnelState state;
        // The latest connections failed, none went through since.
        bool failingConnections;
        QString cardTitle;
        QString cardTone;
        QString badge;
        QString badgeTone;
    } cases[] = {
        {LocalTunnelState::listening(info), false, u"Tunnel active"_s, u"green"_s, u"Active"_s, u"green"_s},
        {LocalTunnelState::listening(info), true, u"Connections failing"_s, u"orange"_s, u"Failing"_s, u"orange"_s},
        {LocalTunnelState::failed(u"boom"_s), false, u"Tunnel failed"_s, u"red"_s, u"Failed"_s, u"red"_s},
        {LocalTunnelState::failed(u"boom"_s), true, u"Tunnel failed"_s, u"red"_s, u"Failed"_s, u"red"_s},
        // Never green while there is no SSH connection, whatever the
        // connections did.
        {reconnecting, false, u"Reconnecting\u2026"_s, u"orange"_s, u"Reconnecting"_s, u"orange"_s},
        {reconnecting, true, u"Reconnecting\u2026"_s, u"orange"_s, u"Reconnecting"_s, u"orange"_s},
        {LocalTunnelState::starting(), false, u"Starting tunnel\u2026"_s, u"orange"_s, u"Working"_s, u"orange"_s},
        {LocalTunnelState::stopping(), true, u"Stopping tunnel\u2026"_s, u"orange"_s, u"Working"_s, u"orange"_s},
        {LocalTunnelState::idle(), false, u"No tunnel running"_s, u"secondary"_s, QString(), QString()},
    };
    // Rows share states, so the failure message names the row by its card title.
    for (const auto &c : cases) {
        LocalTunnelSnapshot snapshot;
        snapshot.state = c.state;
        snapshot.isFailingConnections = c.failingConnections;
        const TunnelPhaseLabel card = TunnelPhaseLabel::card(snapshot);
        EXPECT_EQ(card.title, c.cardTitle);
        EXPECT_EQ(card.tone, c.cardTone);
        const auto badge = TunnelPhaseLabel::badge(snapshot);
        // A missing badge is compared as an empty QString, which lets the idle row expect
        // QString().
        EXPECT_EQ(badge ? badge->title : QString(), c.badge) << c.cardTitle.toStdString();
        EXPECT_EQ(badge ? badge->tone : QString(), c.badgeTone);
    }
    LocalTunnelSnapshot failed;
    failed.state = LocalTunnelState::failed(u"boom"_s);
    // A failed tunnel's card detail is its failure message unchanged.
    EXPECT_EQ(TunnelPhaseLabel::card(failed).detail, u"boom"_s);
    // While reconnecting: why the connection ended, then how far the
    // attempts have come; a failed attempt keeps the first.
    LocalTunnelSnapshot down;
    // Attempt 0 with no error yet: after the reason comes "Connecting again…" instead of an
    // attempt count.
    down.state = LocalTunnelState::reconnecting(info, {0, 10, u"The server ended the connection"_s, {}});
    EXPECT_EQ(TunnelPhaseLabel::card(down).detail, u"The server ended the connection\nConnecting again\u2026"_s);
    down.state = reconnecting;
    EXPECT_EQ(TunnelPhaseLabel::card(down).detail,
              u"The server ended the connection\nAttempt 2 of 10 to connect again failed: refused"_s);
    // The failed attempt is still not marked as a failure on the card; the tunnel is reconnecting,
    // not failed.
    EXPECT_FALSE(TunnelPhaseLabel::card(down).detailIsFailure);
    // Reconnecting and stopping count as active and failed does not; neither reconnecting nor
    // listening counts as busy.
    EXPECT_TRUE(reconnecting.isActive());
    EXPECT_FALSE(reconnecting.isBusy());
    // badge takes an optional snapshot and gives no badge for nullopt.
    EXPECT_FALSE(TunnelPhaseLabel::badge(std::nullopt).has_value());
    EXPECT_TRUE(LocalTunnelState::stopping().isActive());
    EXPECT_FALSE(LocalTunnelState::failed(u"x"_s).isActive());
    EXPECT_FALSE(LocalTunnelState::listening(info).isBusy());
}

TEST(TunnelPresentationTest, BindHostKeysAndTexts)
{
    const struct
    {
        QString bindHost;
        QString key;
    } keys[] = {
        {u" LocalHost\n"_s, u"localhost"_s},
        {u"127.0.0.1"_s, u"127.0.0.1"_s},
        {u"ÄBC"_s, u"äbc"_s},
        {u"::1"_s, u"::1"_s},
    };
    // The key trims whitespace and lowercases, non-ASCII letters included; only the bind host is
    // varied.
    for (const auto &k : keys)
        EXPECT_EQ(LocalTunnelSnapshot::bindHostKey({k.bindHost, 1, u"r"_s, 2}), k.key);

    EXPECT_EQ(TunnelStatusListModel::configurationText({u"::1"_s, 8080, u"10.0.0.5"_s, 80}),
              u"::1:8080 \u2192 10.0.0.5:80"_s);
    // The largest quint64 must read the same as qint64's maximum, and the value one below that
    // must still give a text.
    constexpr quint64 largest = quint64(std::numeric_limits<qint64>::max());
    EXPECT_EQ(TunnelStatusListModel::byteCountText(std::numeric_limits<quint64>::max()),
              TunnelStatusListModel::byteCountText(largest));
    EXPECT_NE(TunnelStatusListModel::byteCountText(largest - 1), QString());
    // For an ordinary count the text matches the current locale's SI size with one decimal, e.g.
    // 1500 bytes.
    EXPECT_EQ(TunnelStatusListModel::byteCountText(1500), QLocale().formattedDataSize(1500, 1, QLocale::DataSizeSIFormat));
}

TEST(TunnelPresentationTest, TunnelOrder)
{
    // Each tunnel gets a fresh random id, so no two compare equal by id.
    const auto tunnel = [](const QString &hostName, const QString &name, qint64 port, qint64 startedMs) {
        LocalTunnelSnapshot s;
        s.id = QUuid::createUuid();
        s.host.name = hostName;
        s.displayName = name;
        s.configuration.localPort = port;
        s.startedAt = QDateTime::fromMSecsSinceEpoch(startedMs, Qt::UTC);
        return s;
    };
    const auto betaWeb = tunnel(u"Beta"_s, u"web"_s, 80, 0);
    const auto alphaLate = tunnel(u"alpha"_s, u"Web"_s, 8080, 2);
    const auto alphaEarly = tunnel(u"alpha"_s, u"web"_s, 8080, 1);
    const auto alphaLow = tunnel(u"ALPHA"_s, u"web"_s, 443, 9);
    QList<LocalTunnelSnapshot> list{betaWeb, alphaLate, alphaEarly, alphaLow};
    // Host names compare without case, so ALPHA and alpha come before Beta; among those, port 443
    // precedes 8080, and the two on 8080, whose names differ only in case, go by earlier start.
    std::stable_sort(list.begin(), list.end(), &LocalTunnelSnapshot::areInIncreasingOrder);
    EXPECT_EQ(list, (QList<LocalTunnelSnapshot>{alphaLow, alphaEarly, alphaLate, betaWeb}));
}
