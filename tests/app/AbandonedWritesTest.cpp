#include "app/OttavelApp.h"
#include "platform/StoreFile.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The app killed while it saved leaves a new file beside each store file it
// was writing. The next start removes them from the data folder, its cloud
// folder and the settings' folder, and keeps everything else there: a
// person's own copies beside the store files among them.
TEST(AbandonedWrites, StartRemovesThoseOfEveryStoreFile)
{
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("data"));
    const QString cloud = data + QStringLiteral("/cloud");
    const QString config = root.filePath(QStringLiteral("config"));
    const QString newFileSuffix = QStringLiteral(".ottavel-new-Xy12Zw");
    const QStringList storeFiles = {
        data + QStringLiteral("/hosts.json"),          data + QStringLiteral("/host-tombstones.json"),
        data + QStringLiteral("/ssh-keys.json"),       data + QStringLiteral("/snippets.json"),
        data + QStringLiteral("/snippet-history.json"), data + QStringLiteral("/tunnels.json"),
        cloud + QStringLiteral("/hosts.v1.value"),     cloud + QStringLiteral("/hostTombstones.v1.value"),
        config + QStringLiteral("/settings.json"),
    };
    const QStringList others = {data + QStringLiteral("/notes.json.ottavel-new-Ab12Cd"),
                                data + QStringLiteral("/hosts.json.backup"),
                                data + QStringLiteral("/snippets.json.keep01"),
                                cloud + QStringLiteral("/hosts.v1.value.sync-conflict"),
                                cloud + QStringLiteral("/hosts.v1.value.backup"),
                                config + QStringLiteral("/settings.json.before"),
                                config + QStringLiteral("/other.json.ottavel-new-Ab12Cd")};
    for (const QString &path : storeFiles)
        ASSERT_TRUE(StoreFile::write(path + newFileSuffix, "[")) << path.toStdString();
    for (const QString &path : others)
        ASSERT_TRUE(StoreFile::write(path, "mine")) << path.toStdString();

    {
        UserDefaults defaults(config + QStringLiteral("/settings.json"));
        OttavelApp app(data);
    }

    for (const QString &path : storeFiles)
        EXPECT_FALSE(StoreFile::isTaken(path + newFileSuffix)) << path.toStdString();
    for (const QString &path : others)
        EXPECT_EQ(StoreFile::read(path), QByteArray("mine")) << path.toStdString();
}
