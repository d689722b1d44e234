#include "platform/UserDefaults.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString settingsPath(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("settings.json"));
}

} // namespace

TEST(UserDefaults, KeepsValueTypesAcrossReload)
{
    QTemporaryDir dir;
    {
        UserDefaults defaults(settingsPath(dir));
        defaults.set(QStringLiteral("a.double"), 13.5);
        defaults.set(QStringLiteral("a.bool"), true);
        defaults.set(QStringLiteral("a.string"), QStringLiteral("x"));
    }
    UserDefaults reread(settingsPath(dir));
    EXPECT_TRUE(reread.object(QStringLiteral("a.double"))->isDouble());
    EXPECT_EQ(reread.doubleValue(QStringLiteral("a.double")), 13.5);
    EXPECT_TRUE(reread.object(QStringLiteral("a.bool"))->isBool());
    EXPECT_TRUE(reread.boolValue(QStringLiteral("a.bool")));
    EXPECT_EQ(reread.string(QStringLiteral("a.string")), QStringLiteral("x"));
    EXPECT_FALSE(reread.object(QStringLiteral("missing")).has_value());
}

TEST(UserDefaults, ReadersConvertLikeDefaults)
{
    QTemporaryDir dir;
    UserDefaults defaults(settingsPath(dir));
    defaults.set(QStringLiteral("n"), QStringLiteral("5000"));
    defaults.set(QStringLiteral("d"), 25000.9);
    defaults.set(QStringLiteral("s"), QStringLiteral("words"));
    defaults.set(QStringLiteral("list"), QJsonArray{1, 2});
    EXPECT_EQ(defaults.integer(QStringLiteral("n")), 5000);
    EXPECT_EQ(defaults.integer(QStringLiteral("d")), 25000);
    EXPECT_EQ(defaults.integer(QStringLiteral("s")), 0);
    EXPECT_EQ(defaults.integer(QStringLiteral("list")), 0);
    EXPECT_EQ(defaults.integer(QStringLiteral("missing")), 0);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("s")));
    EXPECT_FALSE(defaults.string(QStringLiteral("list")).has_value());
}

TEST(UserDefaults, RemoveAndChangeSignal)
{
    QTemporaryDir dir;
    UserDefaults defaults(settingsPath(dir));
    QStringList changed;
    QObject::connect(&defaults, &UserDefaults::valueChanged, [&](const QString &key) { changed << key; });
    defaults.set(QStringLiteral("k"), 1);
    defaults.set(QStringLiteral("k"), 1); // unchanged: no signal
    defaults.remove(QStringLiteral("k"));
    defaults.remove(QStringLiteral("k"));
    EXPECT_EQ(changed, (QStringList{QStringLiteral("k"), QStringLiteral("k")}));
    EXPECT_FALSE(UserDefaults(settingsPath(dir)).object(QStringLiteral("k")).has_value());
}

TEST(UserDefaults, UnreadableFileIsKeptAside)
{
    QTemporaryDir dir;
    QFile file(settingsPath(dir));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();

    UserDefaults defaults(settingsPath(dir));
    EXPECT_FALSE(defaults.object(QStringLiteral("k")).has_value());
    defaults.set(QStringLiteral("k"), 1);
    QFile aside(settingsPath(dir) + QStringLiteral(".unreadable"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("{not json"));
}
