/*
 * Drives the host list in a real QML window: the fixture builds an ApplicationWindow around
 * HostListView with the environment's host and key stores, and the tests find items by objectName
 * and click their centres. The system file picker is not used; each test finds the
 * SSHConfigImportLoader in the window and loads a file URL directly, then waits for the import
 * sheet, its summary or its alert. Checks read properties of QML items and of the
 * SSHConfigImportModel that the sheet exposes as importModel.
 */
#include "hosts/SSHConfigImportLoader.h"
#include "hosts/SSHConfigImportModel.h"
#include "support/HostFixtures.h"
#include "support/HostScreensEnvironment.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Searches depth first from root. Only an item that is itself visible matches, but the children of
// a hidden item are still searched, so the first visible match in tree order is returned.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name && root->isVisible())
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The host list in a window, driven from its "+" menu to an imported host.
class SSHConfigImportScreenTest : public ::testing::Test
{
protected:
    SSHConfigImportScreenTest()
    {
        // The Ottavel QML module is looked up under qrc:/.
        m_engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&m_engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls.Basic
            import Ottavel
            ApplicationWindow {
                id: window
                required property HostStore hostStore
                required property SSHKeyStore keyStore
                width: 640
                height: 900
                visible: true
                HostListView {
                    anchors.fill: parent
                    hostStore: window.hostStore
                    keyStore: window.keyStore
                }
            })",
                          QUrl());
        // If the component fails to compile, the error is reported and m_window stays null; every
        // test asserts on it first.
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        // The required properties are given at creation; the cast yields null if the root is not a
        // QQuickWindow, and unique_ptr then owns the window.
        m_window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
            {{u"hostStore"_s, QVariant::fromValue(&m_env.hosts())}, {u"keyStore"_s, QVariant::fromValue(&m_env.keys())}})));
        EXPECT_TRUE(m_window && QTest::qWaitForWindowExposed(m_window.get()));
    }

    QQuickItem *item(const QString &name) { return findItem(m_window->contentItem(), name); }

    void click(const QString &name)
    {
        QQuickItem *target = nullptr;
        // Menus and sheets appear only after the click that opens them, so the target is waited
        // for; the click lands at its centre in window coordinates.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (target = item(name)) != nullptr; })) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Declared first, so it outlives the engine and the window that use its stores.
    HostScreensEnvironment m_env;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

TEST_F(SSHConfigImportScreenTest, PlusMenuToPreviewToImportedHosts)
{
    ASSERT_TRUE(m_window);
    // A saved "Web" makes the config's web a duplicate, so the duplicates section is shown.
    m_env.hosts().upsert(testHost(1, u"Web"_s));
    QTemporaryDir dir;
    QFile file(dir.filePath(u"config"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Host web\n  HostName 192.0.2.10\nHost db\n");
    file.close();

    click(u"addHostButton"_s);
    click(u"importSSHConfigItem"_s);
    auto *loader = m_window->findChild<SSHConfigImportLoader *>();
    ASSERT_NE(loader, nullptr);
    // The system picker is not driven here; its accepted file goes to load.
    loader->load(QUrl::fromLocalFile(file.fileName()));

    QQuickItem *view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (view = item(u"sshConfigImportView"_s)) != nullptr; }));
    auto *model = view->property("importModel").value<SSHConfigImportModel *>();
    ASSERT_NE(model, nullptr);
    QQuickItem *importButton = item(u"importButton"_s);
    // Both entries start selected.
    EXPECT_EQ(importButton->property("text").toString(), u"Import 2"_s);
    EXPECT_NE(item(u"duplicatesSection"_s), nullptr);

    click(u"deselectAllButton"_s);
    EXPECT_EQ(importButton->property("text").toString(), u"Import 0"_s);
    EXPECT_FALSE(importButton->isEnabled());
    click(u"selectAllButton"_s);
    EXPECT_EQ(importButton->property("text").toString(), u"Import 2"_s);

    // Skip leaves web out: "OK" keeps the sheet.
    click(u"importButton"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasSummary(); }));
    // Under the default policy web is skipped and db is added as new.
    EXPECT_EQ(model->summaryMessage(), u"Import result: 1 new, 1 skipped."_s);
    click(u"summaryButton"_s);
    // The summary button closes the sheet and the loader drops its document; the store then holds
    // Web and db.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(u"sshConfigImportView"_s) == nullptr; }));
    EXPECT_FALSE(loader->hasDocument());
    EXPECT_EQ(m_env.hosts().hosts().size(), 2);
}

// A token of a mebibyte once kept the sheet's text layout busy for many
// minutes; rows show values cut, so the sheet draws at once.
TEST_F(SSHConfigImportScreenTest, AMebibyteTokenIsDrawnCut)
{
    ASSERT_TRUE(m_window);
    QTemporaryDir dir;
    QFile file(dir.filePath(u"config"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A 1 MiB alias and a 1 MiB HostName.
    file.write("Host " + QByteArray(1024 * 1024, 'a') + "\n  HostName " + QByteArray(1024 * 1024, 'b') + "\n");
    file.close();
    auto *loader = m_window->findChild<SSHConfigImportLoader *>();
    ASSERT_NE(loader, nullptr);
    loader->load(QUrl::fromLocalFile(file.fileName()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return item(u"entrySwitch"_s) != nullptr; }));
    // Grabbing a frame makes the window draw the sheet with its first row in it.
    const QImage frame = m_window->grabWindow();
    EXPECT_FALSE(frame.isNull());
    // The entry row holding the switch shows the alias and host cut.
    QQuickItem *row = item(u"entrySwitch"_s);
    // Walks up from the switch to the row delegate, which is the first ancestor that has a
    // connectionLine property.
    while (row && !row->property("connectionLine").isValid())
        row = row->parentItem();
    ASSERT_NE(row, nullptr);
    EXPECT_LE(row->property("title").toString().size(), 256);
    EXPECT_LE(row->property("connectionLine").toString().size(), 600);
}

TEST_F(SSHConfigImportScreenTest, UnreadableFileShowsTheAlert)
{
    ASSERT_TRUE(m_window);
    auto *loader = m_window->findChild<SSHConfigImportLoader *>();
    // /dev/zero exists but is a device, not a regular file, so the loader refuses it.
    loader->load(QUrl::fromLocalFile(u"/dev/zero"_s));
    auto *alert = m_window->findChild<QObject *>(u"sshConfigImportAlert"_s);
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert->property("visible").toBool(); }));
    // The message names the file by its base name in curly quotes.
    EXPECT_EQ(loader->errorMessage(), u"\u201Czero\u201D is not a regular file."_s);
    EXPECT_EQ(item(u"sshConfigImportView"_s), nullptr);
}

} // namespace

// A drag that starts on a value scrolls the preview and selects nothing.
TEST_F(SSHConfigImportScreenTest, ADragOnAValueScrollsThePreview)
{
    ASSERT_TRUE(m_window);
    QTemporaryDir dir;
    QFile file(dir.filePath(u"config"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Thirty hosts make the preview taller than the window, so it can scroll.
    for (int n = 0; n < 30; ++n)
        file.write("Host host-" + QByteArray::number(n) + "\n  HostName 192.0.2." + QByteArray::number(n) + "\n");
    file.close();
    auto *loader = m_window->findChild<SSHConfigImportLoader *>();
    ASSERT_NE(loader, nullptr);
    loader->load(QUrl::fromLocalFile(file.fileName()));

    QQuickItem *preview = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (preview = item(u"importPreview"_s)) && item(u"importDetailValue"_s); }));
    // The lowest value in view, so that a drag upwards stays in the window.
    const auto lowestValue = [&] {
        QQuickItem *lowest = nullptr;
        // Walks the preview's item tree without recursion and keeps the visible value that lies
        // lowest in the window while still lying wholly inside it.
        QList<QQuickItem *> pending{preview};
        while (!pending.isEmpty()) {
            QQuickItem *at = pending.takeLast();
            pending.append(at->childItems());
            const qreal y = at->mapToScene({}).y();
            if (at->objectName() == u"importDetailValue"_s && at->isVisible() && y > 0
                && y + at->height() < m_window->height() && (!lowest || y > lowest->mapToScene({}).y()))
                lowest = at;
        }
        return lowest;
    };
    QQuickItem *value = nullptr;
    // Waits until that value sits below 400 px, so that a 300 px drag upward ends inside the
    // window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (value = lowestValue()) && value->mapToScene({}).y() > 400; }));
    const qreal before = preview->property("contentY").toReal();
    const QPoint from = value->mapToScene(QPointF(value->width() / 2, value->height() / 2)).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, from);
    // Ten moves of 30 px each pass the drag threshold step by step before the release 300 px above
    // the press.
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(m_window.get(), from - QPoint(0, 30 * step));
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, from - QPoint(0, 300));
    // The preview scrolled by more than 100 px, and the value started no text selection.
    EXPECT_GT(preview->property("contentY").toReal(), before + 100);
    EXPECT_EQ(value->property("selectedText").toString(), QString());
}
