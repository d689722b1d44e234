#include "records/ActiveTerminalSession.h"
#include "support/HostFixtures.h"

#include <QJSValue>
#include <QQmlEngine>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Host tmuxHost(bool attachTmux)
{
    Host host = testHost(1, u"web"_s, u"db01.example"_s, u"deploy"_s, 2222);
    host.attachTmux = attachTmux;
    host.tmuxSessionName = u"main"_s;
    return host;
}

} // namespace

TEST(ActiveTerminalSession, TitleAndSubtitle)
{
    const QString address = u"deploy@db01.example:2222"_s;
    const struct
    {
        bool attachTmux;
        std::optional<QString> sessionOverride;
        QString title;
        QString subtitle;
    } rows[] = {
        {false, std::nullopt, u"web"_s, address},
        {false, QString(), u"web"_s, address},
        {true, std::nullopt, u"web"_s, address + u" \u00B7 tmux: main"_s},
        {true, QString(), u"web"_s, address + u" \u00B7 tmux: main"_s},
        {true, u"build"_s, u"web \u00B7 build"_s, address + u" \u00B7 tmux: build"_s},
        {false, u" x "_s, u"web \u00B7  x "_s, address + u" \u00B7 tmux:  x "_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        const ActiveTerminalSession session = ActiveTerminalSession::opened(tmuxHost(row.attachTmux), row.sessionOverride);
        EXPECT_EQ(session.title, row.title);
        EXPECT_EQ(ActiveTerminalSession::displayTitle(session.host, row.sessionOverride), row.title);
        EXPECT_EQ(session.subtitle(), row.subtitle);
    }
}

TEST(ActiveTerminalSession, OpenedSessionsAreDistinctSnapshots)
{
    Host host = tmuxHost(true);
    const ActiveTerminalSession first = ActiveTerminalSession::opened(host, std::nullopt);
    ActiveTerminalSession second = first;
    EXPECT_EQ(second, first);
    EXPECT_EQ(qHash(second), qHash(first));

    second.id = QUuid::createUuid();
    EXPECT_NE(second, first);
    EXPECT_NE(ActiveTerminalSession::opened(host, std::nullopt).id, first.id);

    EXPECT_EQ(first.status, TerminalSessionStatus::connecting);
    EXPECT_TRUE(first.createdAt.isValid());
    host.name = u"renamed"_s;
    EXPECT_EQ(first.host.name, u"web"_s);
}

TEST(ActiveTerminalSession, EqualityCoversOverridePresence)
{
    ActiveTerminalSession absent = ActiveTerminalSession::opened(tmuxHost(false), std::nullopt);
    ActiveTerminalSession empty = absent;
    empty.sessionOverride = QString();
    EXPECT_NE(empty, absent);
    EXPECT_NE(qHash(empty), qHash(absent));
}

TEST(TerminalSessionStatus, RawValuesAndTexts)
{
    QStringList raw;
    QStringList texts;
    for (const TerminalSessionStatus status : TerminalSessionStatus::allCases()) {
        raw.append(status.rawValue());
        texts.append(status.displayText());
        EXPECT_EQ(TerminalSessionStatus::fromRawValue(status.rawValue()), status);
    }
    EXPECT_EQ(raw, QStringList({u"connecting"_s, u"connected"_s, u"reconnecting"_s, u"disconnected"_s, u"closing"_s}));
    EXPECT_EQ(texts, QStringList({u"Connecting"_s, u"Connected"_s, u"Reconnecting"_s, u"Disconnected"_s, u"Closing"_s}));
    EXPECT_FALSE(TerminalSessionStatus::fromRawValue(u"Connected"_s).has_value());
    EXPECT_FALSE(TerminalSessionStatus::fromRawValue(u" connected"_s).has_value());
}

TEST(ActiveTerminalSession, ReadableFromQml)
{
    QQmlEngine engine;
    Host host = tmuxHost(true);
    host.group = u"Prod"_s;
    const ActiveTerminalSession session = ActiveTerminalSession::opened(host, u"build"_s);
    const QJSValue value = engine.toScriptValue(session);
    EXPECT_EQ(value.property(u"title"_s).toString(), u"web \u00B7 build"_s);
    EXPECT_EQ(value.property(u"status"_s).toString(), u"connecting"_s);
    EXPECT_EQ(value.property(u"statusText"_s).toString(), u"Connecting"_s);
    const QJSValue hostValue = value.property(u"host"_s);
    EXPECT_EQ(hostValue.property(u"name"_s).toString(), u"web"_s);
    EXPECT_EQ(hostValue.property(u"group"_s).toString(), u"Prod"_s);
    EXPECT_EQ(hostValue.property(u"port"_s).toInt(), 2222);
}
