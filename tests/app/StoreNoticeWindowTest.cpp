#include "support/HostFixtures.h"
#include "support/ReadOnlyFolder.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/ScopedStoreKeeper.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/app/ShownMainWindow.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The window of an app whose data folder turns read-only once it shows.
class StoreNoticeWindow : public ::testing::Test
{
protected:
    // Shows the window at `size`, makes the folder read-only and saves a
    // host, which fails; false (with a test failure) when any step did not.
    bool showAndFailASave(QSize size, const QString &hostName)
    {
        if (!m_main.load(size))
            return false;
        m_readOnly = std::make_unique<ReadOnlyFolder>(m_app.folder());
        EXPECT_TRUE(m_readOnly->isValid()) << m_readOnly->errorString().toStdString();
        EXPECT_FALSE(m_app->hostStore()->upsert(testHost(1, hostName)));
        return m_readOnly->isValid() && !::testing::Test::HasFailure();
    }

    bool hostsFileHolds(const QString &name) const
    {
        QFile file(m_app.folder() + u"/hosts.json"_s);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(name.toUtf8());
    }

    ScopedUserDefaults m_defaults;
    ScopedSecretStore m_secrets;
    ScopedOttavelApp m_app;
    ShownMainWindow m_main;
    std::unique_ptr<ReadOnlyFolder> m_readOnly;
};

} // namespace

// With the data folder made read-only while the window shows, a starred
// host is told as not saved, and closing the window asks first: Cancel
// (the default) keeps it open, Quit Anyway closes it. Once the folder can be
// written, the host is saved and the window closes without a question.
TEST_F(StoreNoticeWindow, AFailedSaveIsToldAndQuittingWithUnsavedChangesAsksFirst)
{
    ShownMainWindow &main = m_main;
    ASSERT_TRUE(showAndFailASave({390, 844}, u"starred"_s));
    QQuickItem *ok = main.shown(u"storeNoticeOK"_s);
    ASSERT_NE(ok, nullptr);
    QObject *notice = main.window()->findChild<QObject *>(u"storeNotice"_s);
    ASSERT_NE(notice, nullptr);
    const QString message = notice->property("message").toString();
    EXPECT_TRUE(message.startsWith(u"Couldn\u2019t save your hosts to \u201C\u2068hosts.json\u2069\u201D: the folder "_s))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(u" is read-only. Your changes are kept while Ottavel runs and saved when the folder "
                                 u"can be written."_s))
        << message.toStdString();
    main.click(ok);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ok->isVisible(); }));

    main.window()->close();
    EXPECT_TRUE(main.window()->isVisible());
    QQuickItem *cancel = main.shown(u"unsavedQuitCancelButton"_s);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->hasActiveFocus()) << "Return presses Cancel";
    QTest::keyClick(main.window(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cancel->isVisible(); }));
    EXPECT_TRUE(main.window()->isVisible());

    main.window()->close();
    QQuickItem *quit = main.shown(u"unsavedQuitButton"_s);
    ASSERT_NE(quit, nullptr);
    QObject *question = main.window()->findChild<QObject *>(u"unsavedQuitAlert"_s);
    EXPECT_TRUE(question->property("message").toString().contains(u"your hosts (\u201C\u2068hosts.json\u2069\u201D)"_s));
    main.click(quit);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main.window()->isVisible(); }));
    EXPECT_FALSE(hostsFileHolds(u"starred"_s));
}

TEST_F(StoreNoticeWindow, ChangesSavedOnceTheFolderIsWritableCloseTheWindowWithoutAQuestion)
{
    ASSERT_TRUE(showAndFailASave({1280, 800}, u"renamed"_s));
    ASSERT_NE(m_main.shown(u"storeNoticeOK"_s), nullptr);

    m_readOnly->makeWritable();
    m_main.window()->close();
    EXPECT_FALSE(m_main.window()->isVisible());
    EXPECT_TRUE(hostsFileHolds(u"renamed"_s));
}

// Nine stores unreadable at start: the notice that lists them fits the
// window, OK in view, and the list scrolls under the wheel and the keys,
// to its last entry.
TEST(StoreNoticeWindowLong, ANoticeListingNineFilesScrollsAndKeepsItsButtonInView)
{
    ScopedUserDefaults defaults;
    ScopedSecretStore secrets;
    ScopedStoreKeeper keeper;
    QTemporaryDir root;
    // Each entry names the folder, as the person's own long home folder does.
    const QString data = root.filePath(u"a home folder with a long name/.local/share/Ottavel"_s);
    ASSERT_TRUE(QDir().mkpath(data + u"/cloud"_s));
    const QStringList damaged{u"hosts.json"_s,    u"host-tombstones.json"_s, u"snippets.json"_s,
                              u"snippet-history.json"_s, u"tunnels.json"_s, u"ssh-keys.json"_s};
    for (const QString &name : damaged) {
        QFile file(data + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("{not json") == 9) << name.toStdString();
    }
    const QStringList linked{u"cloud/hosts.v1.value"_s, u"cloud/hostTombstones.v1.value"_s, u"cloud/other.value"_s};
    for (const QString &name : linked)
        ASSERT_TRUE(QFile::link(root.filePath(u"elsewhere"_s), data + u'/' + name)) << name.toStdString();
    const qsizetype unreadable = damaged.size() + linked.size();
    OttavelApp app(data);
    ShownMainWindow main;
    ASSERT_TRUE(main.load({1280, 800}));
    QQuickItem *ok = main.shown(u"storeNoticeOK"_s);
    ASSERT_NE(ok, nullptr);
    auto *notice = main.window()->findChild<QObject *>(u"storeNotice"_s);
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return notice->property("message").toString().count(u"couldn\u2019t be read"_s) == unreadable;
    })) << notice->property("message").toString().toStdString();
    main.renderFrame();

    const QRectF window(0, 0, main.window()->width(), main.window()->height());
    EXPECT_TRUE(window.contains(ok->mapRectToScene(QRectF(0, 0, ok->width(), ok->height()))));
    auto *content = notice->property("contentItem").value<QQuickItem *>();
    QQuickItem *view = ShownMainWindow::childOf(content, u"alertMessageView"_s);
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->property("contentHeight").toReal(), view->height());
    EXPECT_TRUE(window.contains(view->mapRectToScene(QRectF(0, 0, view->width(), view->height()))));

    const auto atTheEnd = [&] {
        return view->property("contentY").toReal() + view->height() >= view->property("contentHeight").toReal() - 1;
    };
    const QPointF centre = view->mapToScene(QPointF(view->width() / 2, view->height() / 2));
    QWheelEvent wheel(centre, main.window()->mapToGlobal(centre.toPoint()), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(main.window(), &wheel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->property("contentY").toReal() > 0; }))
        << "the wheel did not scroll the list";

    // From the keyboard, which OK holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->hasActiveFocus(); }));
    QTest::keyClick(main.window(), Qt::Key_End);
    EXPECT_TRUE(QTest::qWaitFor(atTheEnd));
    QTest::keyClick(main.window(), Qt::Key_Home);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->property("contentY").toReal() == 0; }));
    QTest::keyClick(main.window(), Qt::Key_PageDown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->property("contentY").toReal() > 0; }));
    main.click(ok);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ok->isVisible(); }));
}
