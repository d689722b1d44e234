/*
 * Checks the JSON-backed settings store through what it does: values survive a reload with their
 * JSON type, the typed readers convert or fall back as the assertions spell out, a real change or
 * removal emits valueChanged once, and a damaged settings file is copied aside under a
 * settings.json.unreadable* name instead of being lost. Each test has its own temporary folder, so
 * no test sees another's file.
 */
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

// Every store in a test points at the same file in that test's temporary folder, so a store built
// later reads what an earlier one wrote.
QString settingsPath(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("settings.json"));
}

} // namespace

TEST(UserDefaults, KeepsValueTypesAcrossReload)
{
    QTemporaryDir dir;
    {
        // The inner scope ends this store before the reread is built, so the values must be on
        // disk by the time the scope closes.
        UserDefaults defaults(settingsPath(dir));
        defaults.set(QStringLiteral("a.double"), 13.5);
        defaults.set(QStringLiteral("a.bool"), true);
        defaults.set(QStringLiteral("a.string"), QStringLiteral("x"));
    }
    UserDefaults reread(settingsPath(dir));
    // isDouble and isBool prove that the JSON type came back, not just a value that compares
    // equal.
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
    // integer() must parse a numeric string ("5000" gives 5000) and truncate a double (25000.9
    // gives 25000). A non-numeric string, an array or a missing key gives 0.
    defaults.set(QStringLiteral("n"), QStringLiteral("5000"));
    defaults.set(QStringLiteral("d"), 25000.9);
    defaults.set(QStringLiteral("s"), QStringLiteral("words"));
    defaults.set(QStringLiteral("list"), QJsonArray{1, 2});
    EXPECT_EQ(defaults.integer(QStringLiteral("n")), 5000);
    EXPECT_EQ(defaults.integer(QStringLiteral("d")), 25000);
    EXPECT_EQ(defaults.integer(QStringLiteral("s")), 0);
    EXPECT_EQ(defaults.integer(QStringLiteral("list")), 0);
    EXPECT_EQ(defaults.integer(QStringLiteral("missing")), 0);
    // Out-of-range values saturate instead of overflowing: 1e300 stored as a double and "-1e300"
    // stored as a string clamp to the qint64 maximum and minimum.
    defaults.set(QStringLiteral("huge"), 1e300);
    defaults.set(QStringLiteral("tiny"), QStringLiteral("-1e300"));
    EXPECT_EQ(defaults.integer(QStringLiteral("huge")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(defaults.integer(QStringLiteral("tiny")), std::numeric_limits<qint64>::min());
    // A non-numeric string reads as false, and string() gives nothing for an array rather than
    // rendering it as text.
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
    // The first remove deletes an existing key and signals. The second finds nothing and stays
    // silent, so exactly two signals are expected: one set and one remove.
    defaults.remove(QStringLiteral("k"));
    defaults.remove(QStringLiteral("k"));
    EXPECT_EQ(changed, (QStringList{QStringLiteral("k"), QStringLiteral("k")}));
    // A fresh store on the same file shows that the removal reached disk.
    EXPECT_FALSE(UserDefaults(settingsPath(dir)).object(QStringLiteral("k")).has_value());
}

TEST(UserDefaults, UnreadableFilesAreKeptAside)
{
    QTemporaryDir dir;
    // ASSERT inside a lambda returns only from the lambda, not from the test.
    const auto writeDamaged = [&](const QByteArray &bytes) {
        QFile file(settingsPath(dir));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Sorting the contents makes the check independent of whatever names the kept-aside copies
    // get.
    const auto keptAside = [&] {
        QByteArrayList contents;
        const QStringList names = QDir(dir.path()).entryList({QStringLiteral("settings.json.unreadable*")}, QDir::Files);
        for (const QString &name : names) {
            QFile aside(dir.filePath(name));
            EXPECT_TRUE(aside.open(QIODevice::ReadOnly));
            contents << aside.readAll();
        }
        std::sort(contents.begin(), contents.end());
        return contents;
    };

    writeDamaged("{not json");
    {
        UserDefaults defaults(settingsPath(dir));
        EXPECT_FALSE(defaults.object(QStringLiteral("k")).has_value());
        // Writing after a failed load must not destroy the copy kept aside.
        defaults.set(QStringLiteral("k"), 1);
    }
    EXPECT_EQ(keptAside(), QByteArrayList{"{not json"});

    // A second damaged file does not replace the first one kept aside.
    writeDamaged("[1]");
    // "[1]" parses but is an array, not an object, so it is kept aside too. The sorted contents
    // put "[1]" before "{not json".
    UserDefaults again(settingsPath(dir));
    EXPECT_FALSE(again.object(QStringLiteral("k")).has_value());
    EXPECT_EQ(keptAside(), (QByteArrayList{"[1]", "{not json"}));
}
