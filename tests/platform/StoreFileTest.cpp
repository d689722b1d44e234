#include "platform/StoreFile.h"

#include "support/PlantedItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

} // namespace

// Whatever stands at a store file's name that is not a regular file is
// neither read nor written through, never blocks, and survives aside.
TEST(StoreFile, NonRegularFilesAtTheNameAreKeptAsideNotFollowed)
{
    for (const PlantedItem &c : nonRegularItems()) {
        QTemporaryDir root;
        const QString decoy = root.filePath(QStringLiteral("decoy"));
        ASSERT_TRUE(StoreFile::write(decoy, "decoy"));
        const QString path = root.filePath(QStringLiteral("store/value.json"));
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("store"))));
        ASSERT_TRUE(c.plant(path, decoy)) << c.what;

        EXPECT_FALSE(StoreFile::read(path).has_value()) << c.what;
        const QStringList aside = QDir(root.filePath(QStringLiteral("store")))
                                      .entryList({QStringLiteral("value.json.unreadable-*")},
                                                 QDir::AllEntries | QDir::System | QDir::Hidden);
        ASSERT_EQ(aside.size(), 1) << c.what;
        EXPECT_EQ(modeOf(root.filePath(QStringLiteral("store/")) + aside.first()) & S_IFMT, c.kind) << c.what;
        EXPECT_FALSE(StoreFile::isTaken(path)) << c.what;

        // A link planted again between the read and the write is replaced.
        if (c.kind == S_IFLNK)
            ASSERT_TRUE(c.plant(path, decoy));
        ASSERT_TRUE(StoreFile::write(path, "new")) << c.what;
        EXPECT_EQ(modeOf(path), mode_t(S_IFREG | 0600)) << c.what;
        EXPECT_EQ(StoreFile::read(path), QByteArray("new")) << c.what;
        EXPECT_EQ(StoreFile::read(decoy), QByteArray("decoy")) << c.what;
    }
}

TEST(StoreFile, AFailedWriteSaysWhy)
{
    QTemporaryDir root;
    const QString notAFolder = root.filePath(QStringLiteral("file"));
    ASSERT_TRUE(StoreFile::write(notAFolder, "old"));

    EXPECT_FALSE(StoreFile::write(notAFolder + QStringLiteral("/value.json"), "new"));
    QString error;
    EXPECT_FALSE(StoreFile::replace(root.filePath(QStringLiteral("missing/value.json")), "new", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(StoreFile::read(notAFolder), QByteArray("old"));
}

namespace {

// Opens `path` and holds an exclusive lock on it, as a writer does on its
// new file until it is renamed; a separate open stands for another instance.
class HeldLock
{
public:
    explicit HeldLock(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        m_locked = m_fd >= 0 && ::flock(m_fd, LOCK_EX) == 0;
    }
    ~HeldLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    bool isLocked() const { return m_locked; }

private:
    int m_fd;
    bool m_locked = false;
};

QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

std::optional<QByteArray> decodeAnything(const QByteArray &bytes)
{
    return bytes;
}

} // namespace

// A store file past the bound is kept aside unread, like one that does not
// decode, and the store starts empty; one at the bound loads.
TEST(StoreFile, LoadingKeepsAsideAFileLargerThanAnyStore)
{
    for (const qint64 size : {StoreFile::maximumStoreSize, StoreFile::maximumStoreSize + 1}) {
        QTemporaryDir root;
        const QString path = root.filePath(QStringLiteral("value.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
        file.close();

        const std::optional<QByteArray> loaded = StoreFile::load(path, &decodeAnything);
        const bool fits = size <= StoreFile::maximumStoreSize;
        EXPECT_EQ(loaded.has_value(), fits) << size;
        EXPECT_EQ(StoreFile::isTaken(path), fits) << size;
        const QStringList aside = QDir(root.path()).entryList({QStringLiteral("value.json.unreadable-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), fits ? 0 : 1) << size;
        if (!fits)
            EXPECT_EQ(QFileInfo(root.filePath(aside.first())).size(), size);
    }
}

// A write killed between its new file and the rename leaves
// "<name>.ottavel-new-XXXXXX" behind. Loading the store removes exactly those
// of its own file that no writer holds: never a name of another form (a
// person's "value.json.backup", or the older "<name>.XXXXXX" form), a hard
// link, a link, a pipe or a folder, and never the new file another instance
// is writing.
TEST(StoreFile, LoadingRemovesOnlyTheUnlockedNewFilesOfItsOwnName)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("store"));
    const QString path = folder + QStringLiteral("/value.json");
    const QString decoy = root.filePath(QStringLiteral("decoy"));
    ASSERT_TRUE(StoreFile::write(decoy, "decoy"));
    ASSERT_TRUE(StoreFile::write(path, "kept"));
    const QStringList abandoned = {QStringLiteral("value.json.ottavel-new-Ab12Cd"),
                                   QStringLiteral("value.json.ottavel-new-zzzzzz"),
                                   QStringLiteral("value.json.ottavel-new-000000")};
    const QStringList others = {
        QStringLiteral("value.json.Ab12Cd"),
        QStringLiteral("value.json.backup"),
        QStringLiteral("value.json.keep01"),
        QStringLiteral("value.json.ottavel-new-Ab12C"),
        QStringLiteral("value.json.ottavel-new-Ab12Cde"),
        QStringLiteral("value.json.ottavel-new-Ab_2Cd"),
        QStringLiteral("value.json.ottavel-new-Ab12Cd.bak"),
        QStringLiteral("value.json.ottavel-old-Ab12Cd"),
        QStringLiteral("value.jsonxottavel-new-Ab12Cd"),
        QStringLiteral("other.json.ottavel-new-Ab12Cd"),
        QStringLiteral(".value.json.ottavel-new-Ab12Cd"),
        QStringLiteral("value.json.unreadable-20240102T030405Z"),
        QStringLiteral("value.json.ottavel-new-Ab12\u00e9d"),
    };
    for (const QString &name : abandoned + others)
        ASSERT_TRUE(StoreFile::write(folder + u'/' + name, "left")) << name.toStdString();
    ASSERT_TRUE(QFile::link(decoy, folder + QStringLiteral("/value.json.ottavel-new-Lk12Cd")));
    ASSERT_EQ(::link(QFile::encodeName(decoy).constData(),
                     QFile::encodeName(folder + QStringLiteral("/value.json.ottavel-new-Hl12Cd")).constData()),
              0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/value.json.ottavel-new-Pp12Cd")).constData(), 0600),
              0);
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/value.json.ottavel-new-Dd12Cd")));
    const QString beingWritten = folder + QStringLiteral("/value.json.ottavel-new-Wr12Cd");
    ASSERT_TRUE(StoreFile::write(beingWritten, "half"));
    auto writer = std::make_unique<HeldLock>(beingWritten);
    ASSERT_TRUE(writer->isLocked());

    EXPECT_EQ(StoreFile::load(path, &decodeAnything), QByteArray("kept"));
    QStringList expected = others + QStringList{QStringLiteral("value.json")};
    for (const char *random : {"Lk12Cd", "Hl12Cd", "Pp12Cd", "Dd12Cd", "Wr12Cd"})
        expected << QStringLiteral("value.json.ottavel-new-") + QLatin1String(random);
    expected.sort();
    EXPECT_EQ(entriesOf(folder), expected);
    EXPECT_EQ(StoreFile::read(decoy), QByteArray("decoy"));

    // Once its writer is gone, the next start finds it abandoned.
    writer.reset();
    EXPECT_EQ(StoreFile::load(path, &decodeAnything), QByteArray("kept"));
    expected.removeOne(QStringLiteral("value.json.ottavel-new-Wr12Cd"));
    EXPECT_EQ(entriesOf(folder), expected);
}

// What a killed write leaves is what the clean-up removes: a writer's new
// file, seen while it is written, has the name the clean-up looks for.
TEST(StoreFile, AWritersNewFileHasTheNameTheCleanUpRemoves)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("value.json"));
    std::atomic<bool> writing = true;
    std::thread writer([&] {
        while (writing.load())
            StoreFile::write(path, QByteArray(4 * 1024 * 1024, 'x'));
    });
    QString seen;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const QString &name : entriesOf(root.path())) {
            if (name != u"value.json")
                seen = name;
        }
        return !seen.isEmpty();
    }, 10000));
    writing = false;
    writer.join();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\Avalue\\.json\\.ottavel-new-[A-Za-z0-9]{6}\\z")).match(seen).hasMatch())
        << seen.toStdString();
}

// An instance that starts while another saves removes nothing the other is
// writing: every save lands whole. Large values keep each new file around
// long enough for the clean-ups to try it many times.
TEST(StoreFile, CleanUpsBesideAWriterNeverTakeItsNewFile)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("value.json"));
    const QByteArray first(256 * 1024, 'a');
    const QByteArray second(256 * 1024, 'b');
    ASSERT_TRUE(StoreFile::write(path, first));
    std::atomic<bool> writing = true;
    std::atomic<int> cleanUps = 0;
    std::thread cleaner([&] {
        while (writing.load()) {
            StoreFile::removeAbandonedWrites(path);
            ++cleanUps;
        }
    });
    int failures = 0;
    for (int i = 0; i < 200; ++i)
        failures += StoreFile::write(path, i % 2 ? first : second) ? 0 : 1;
    writing = false;
    cleaner.join();
    EXPECT_EQ(failures, 0);
    EXPECT_GT(cleanUps.load(), 0);
    // The last write, i = 199, wrote `first`.
    EXPECT_EQ(StoreFile::read(path), first);
    EXPECT_EQ(entriesOf(root.path()), QStringList{QStringLiteral("value.json")});
}
