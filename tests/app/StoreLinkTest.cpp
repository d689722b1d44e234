#include "app/OttavelApp.h"
#include "keys/SSHKeyIdentity.h"
#include "common/UuidText.h"
#include "platform/StoreFile.h"
#include "platform/UserDefaults.h"
#include "support/HostFixtures.h"
#include "terminal/TerminalScrollbackDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

const QByteArray decoyBytes = "the person's own file\n";

mode_t modeOf(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode;
}

// The names that a store moved aside next to `path`.
QStringList keptAside(const QString &path)
{
    const QFileInfo info(path);
    return QDir(info.path()).entryList({info.fileName() + QStringLiteral(".unreadable-*")},
                                       QDir::Files | QDir::System | QDir::Hidden);
}

} // namespace

// Anything that can put a link into a synced folder must not make the app
// write (or read) the file the link points at.
TEST(StoreLinks, EveryStoreFileReplacesAPlantedLinkAndKeepsItAside)
{
    QTemporaryDir root;
    const QString decoy = root.filePath(QStringLiteral("decoy"));
    ASSERT_TRUE(StoreFile::write(decoy, decoyBytes));
    const QString data = root.filePath(QStringLiteral("data"));
    const QString exported = root.filePath(QStringLiteral("export/scrollback.txt"));
    const QStringList storeFiles = {
        data + QStringLiteral("/hosts.json"),
        data + QStringLiteral("/host-tombstones.json"),
        data + QStringLiteral("/ssh-keys.json"),
        data + QStringLiteral("/cloud/hosts.v1.value"),
        data + QStringLiteral("/cloud/hostTombstones.v1.value"),
        data + QStringLiteral("/settings.json"),
        exported,
    };
    for (const QString &path : storeFiles) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(QFile::link(decoy, path)) << path.toStdString();
    }

    {
        UserDefaults defaults(data + QStringLiteral("/settings.json"));
        OttavelApp app(data);
        app.hostStore()->upsert(testHost(1, QStringLiteral("web")));
        // Writes the tombstones, which a save of hosts alone leaves as they are.
        app.hostStore()->deleteHost(testHostId(2));
        SSHKeyIdentity key;
        key.id = UuidText::make();
        key.name = QStringLiteral("laptop");
        app.sshKeyStore()->upsert(key);
        defaults.set(QStringLiteral("terminal.fontSize"), 14);
        EXPECT_FALSE((TerminalScrollbackDocument{QStringLiteral("$ ls\n"), {}}.write(exported).has_value()));
        // The cloud push runs on its own thread.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return S_ISREG(modeOf(storeFiles[3])) && S_ISREG(modeOf(storeFiles[4]));
        }));
    }

    EXPECT_EQ(StoreFile::read(decoy), decoyBytes);
    for (const QString &path : storeFiles) {
        const std::string name = path.toStdString();
        EXPECT_TRUE(S_ISREG(modeOf(path))) << name;
        EXPECT_EQ(modeOf(path) & 07777, 0600u) << name;
        const QStringList aside = keptAside(path);
        ASSERT_EQ(aside.size(), 1) << name;
        EXPECT_EQ(QFileInfo(QFileInfo(path).path() + u'/' + aside.first()).symLinkTarget(), decoy) << name;
    }
}

TEST(StoreLinks, NewFoldersAreTheUsersAlone)
{
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("new/Ottavel"));
    {
        OttavelApp app(data);
        app.hostStore()->upsert(testHost(1, QStringLiteral("web")));
    }
    for (const QString &folder : {root.filePath(QStringLiteral("new")), data, data + QStringLiteral("/cloud")})
        EXPECT_EQ(modeOf(folder) & 07777, 0700u) << folder.toStdString();
    EXPECT_EQ(modeOf(data + QStringLiteral("/hosts.json")) & 07777, 0600u);
}
