#include "stores/LastTmuxSession.h"

#include "support/ScopedUserDefaults.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(LastTmuxSession, RemembersPerHostUnderTheUpperCaseId)
{
    ScopedUserDefaults settings;
    const QUuid host = QUuid::fromString(u"6f1c2a5e-0d1b-4c7e-9a3f-2b8d4e6f7a90"_s);
    const QUuid other = QUuid::createUuid();
    const QString key = u"tmux.lastSession.6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90"_s;
    EXPECT_EQ(lastTmuxSessionKey(host), key);

    EXPECT_EQ(lastTmuxSession(host), std::nullopt);
    // Kept as attached (a listed name), so the next connect finds it again.
    rememberLastTmuxSession(u"work 1"_s, host);
    EXPECT_EQ(settings->object(key), QJsonValue(u"work 1"_s));
    rememberLastTmuxSession(u" \t"_s, host);
    EXPECT_EQ(lastTmuxSession(host), u"main"_s);
    EXPECT_EQ(lastTmuxSession(other), std::nullopt);

    forgetLastTmuxSession(host);
    EXPECT_FALSE(settings->object(key).has_value());
    EXPECT_EQ(lastTmuxSession(host), std::nullopt);
}

TEST(LastTmuxSession, ReadsOtherWritersValuesTrimmed)
{
    const QUuid host = QUuid::createUuid();
    const QList<std::pair<QString, std::optional<QString>>> rows{
        {u"  dev \n"_s, u"dev"_s},
        {u"   "_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"\t\u00A0\n"_s, std::nullopt},
    };
    for (const auto &[stored, expected] : rows) {
        ScopedUserDefaults settings;
        settings->set(lastTmuxSessionKey(host), stored);
        EXPECT_EQ(lastTmuxSession(host), expected) << stored.toStdString();
    }
}
