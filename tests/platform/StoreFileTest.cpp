#include "platform/StoreFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>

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
