#include "platform/StoreFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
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
    struct Case {
        const char *what;
        std::function<bool(const QString &path, const QString &decoy)> plant;
        mode_t kind;
    };
    const Case cases[] = {
        {"link to a file", [](const QString &path, const QString &decoy) { return QFile::link(decoy, path); }, S_IFLNK},
        {"dangling link",
         [](const QString &path, const QString &decoy) { return QFile::link(decoy + QStringLiteral(".gone"), path); },
         S_IFLNK},
        {"named pipe",
         [](const QString &path, const QString &) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         S_IFIFO},
        {"folder", [](const QString &path, const QString &) { return QDir().mkdir(path); }, S_IFDIR},
    };
    for (const Case &c : cases) {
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

// A write killed between its new file and the rename leaves "<name>.XXXXXX"
// behind. Loading the store removes exactly those of its own file that no
// writer holds: never another name, a link, a pipe or a folder, and never
// the new file another instance is writing.
TEST(StoreFile, LoadingRemovesOnlyTheUnlockedNewFilesOfItsOwnName)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("store"));
    const QString path = folder + QStringLiteral("/value.json");
    const QString decoy = root.filePath(QStringLiteral("decoy"));
    ASSERT_TRUE(StoreFile::write(decoy, "decoy"));
    ASSERT_TRUE(StoreFile::write(path, "kept"));
    const QStringList abandoned = {QStringLiteral("value.json.Ab12Cd"), QStringLiteral("value.json.zzzzzz"),
                                   QStringLiteral("value.json.000000")};
    const QStringList others = {
        QStringLiteral("value.json.Ab12C"),    QStringLiteral("value.json.Ab12Cde"),
        QStringLiteral("value.json.Ab_2Cd"),   QStringLiteral("value.json.Ab12Cd.bak"),
        QStringLiteral("value.jsonxAb12Cd"),   QStringLiteral("other.json.Ab12Cd"),
        QStringLiteral(".value.json.Ab12Cd"),  QStringLiteral("value.json.unreadable-20240102T030405Z"),
        QStringLiteral("value.json.Ab12\u00e9d"),
    };
    for (const QString &name : abandoned + others)
        ASSERT_TRUE(StoreFile::write(folder + u'/' + name, "left")) << name.toStdString();
    ASSERT_TRUE(QFile::link(decoy, folder + QStringLiteral("/value.json.Lk12Cd")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/value.json.Pp12Cd")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/value.json.Dd12Cd")));
    const QString beingWritten = folder + QStringLiteral("/value.json.Wr12Cd");
    ASSERT_TRUE(StoreFile::write(beingWritten, "half"));
    auto writer = std::make_unique<HeldLock>(beingWritten);
    ASSERT_TRUE(writer->isLocked());

    EXPECT_EQ(StoreFile::load(path, &decodeAnything), QByteArray("kept"));
    QStringList expected = others + QStringList{QStringLiteral("value.json"), QStringLiteral("value.json.Lk12Cd"),
                                                QStringLiteral("value.json.Pp12Cd"),
                                                QStringLiteral("value.json.Dd12Cd"),
                                                QStringLiteral("value.json.Wr12Cd")};
    expected.sort();
    EXPECT_EQ(entriesOf(folder), expected);
    EXPECT_EQ(StoreFile::read(decoy), QByteArray("decoy"));

    // Once its writer is gone, the next start finds it abandoned.
    writer.reset();
    EXPECT_EQ(StoreFile::load(path, &decodeAnything), QByteArray("kept"));
    expected.removeOne(QStringLiteral("value.json.Wr12Cd"));
    EXPECT_EQ(entriesOf(folder), expected);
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
