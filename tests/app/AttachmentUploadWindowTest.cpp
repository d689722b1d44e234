#include "app/TerminalWorkspaceModel.h"
#include "terminal/SSHTerminalView.h"
#include "support/AccountFolder.h"
#include "support/CurrentTestInChild.h"
#include "support/DelayRelay.h"
#include "support/SshdSessions.h"
#include "support/SshdTestSuite.h"
#include "support/TestFiles.h"
#include "support/app/SshdSessionWindow.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int sessionTimeoutMs = 60000;
// Set in the child that quits; the folder the upload goes to, made by the
// parent, which looks at it once the child has ended.
constexpr char quitMarker[] = "OTTAVEL_QUITS_DURING_UPLOAD";
constexpr char folderVariable[] = "OTTAVEL_UPLOAD_FOLDER";
const QByteArray original = "the original";

// The app's window on a slow link to a test sshd (every chunk held back 50
// ms each way), uploading a large file over one of the same name in a
// folder of the account's: the upload is still moving when the session or
// the app is closed under it.
class AttachmentUploadWindow : public SshdTestSuite
{
protected:
    // A folder holding the file that the upload replaces.
    static bool prepare(const AccountFolder &folder)
    {
        return folder.isValid() && writeLocalFile(folder.filePath(u"kept.bin"_s), original);
    }

    // The folder holds that file as it was, and nothing beside it: no
    // partial file, no temporary.
    static bool holdsOnlyTheOriginal(const QString &folder)
    {
        const QStringList names =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (names != QStringList{u"kept.bin"_s})
            ADD_FAILURE() << "the folder holds " << names.join(u", "_s).toStdString();
        return names == QStringList{u"kept.bin"_s} && fileContents(folder + u"/kept.bin"_s) == original;
    }

    // Shows the window, opens a session whose shell reports `folder` and
    // uploads the large file there; the session's pane once the upload has
    // made progress, or null (with a test failure).
    QQuickItem *uploadingSession(const QString &folder)
    {
        m_relay = std::make_unique<DelayRelay>(sshd().port(), std::chrono::milliseconds(50));
        const QString big = m_local.filePath(u"kept.bin"_s);
        if (!writeLocalFile(big, randomBytes(32 << 20, 7)) || !m_window.load(41, sshd(), m_relay->port()))
            return nullptr;
        QQuickItem *pane = m_window.openSession();
        QObject *model = pane ? SshdSessionWindow::screenModel(pane) : nullptr;
        const auto waitFor = [&](const std::function<bool()> &condition, const char *what) {
            const bool met = QTest::qWaitFor(condition, sessionTimeoutMs);
            if (!met)
                ADD_FAILURE() << "never happened: " << what;
            return met;
        };
        if (!model || !waitFor([&] { return model->property("status") == u"connected"_s; }, "connected"))
            return nullptr;
        SshdSessionWindow::terminal(pane)->send("cd " + folder.toUtf8()
                                                + " && printf '\\033]7;file://localhost%s\\007' \"$PWD\"\r");
        if (!waitFor([&] { return model->property("attachmentUploadFolder").toString() == folder; },
                     "the shell reported its folder"))
            return nullptr;
        const QVariantList picked{QUrl::fromLocalFile(big)};
        QMetaObject::invokeMethod(model, "handleImportedFiles", Q_ARG(QVariantList, picked));
        if (!waitFor([&] { return model->property("attachmentUploadProgress").toDouble() > 0; }, "upload progress"))
            return nullptr;
        return pane;
    }

    QTemporaryDir m_local;
    std::unique_ptr<DelayRelay> m_relay;
    SshdSessionWindow m_window;
    ShownMainWindow &m_main = m_window.main();
};

} // namespace

// The tab's close cancels the session's upload and waits for it: the tab
// goes once what the upload wrote is gone from the server and its
// connection is closed.
TEST_F(AttachmentUploadWindow, ClosingATabEndsItsUploadFirst)
{
    AccountFolder remote;
    ASSERT_TRUE(prepare(remote));
    QQuickItem *pane = uploadingSession(remote.path());
    ASSERT_NE(pane, nullptr);
    QObject *model = SshdSessionWindow::screenModel(pane);
    ASSERT_TRUE(m_main.clickShown(u"chipCloseButton"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->property("isCancellingAttachmentUpload").toBool(); }));
    EXPECT_EQ(m_main.workspace()->rowCount(), 1) << "the tab went before its upload ended";
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.workspace()->rowCount() == 0; }, sessionTimeoutMs));
    EXPECT_TRUE(holdsOnlyTheOriginal(remote.path()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return SshdSessions::processes(sshd().port()).isEmpty(); }, sessionTimeoutMs));
}

// Closing the window cancels the upload and closes once it has ended; the
// process then tears its screens down and exits as the app does, with
// nothing of the upload left running (its thread would meet libssh's
// freed state in the exit handlers) and nothing left on the server.
TEST_F(AttachmentUploadWindow, QuittingEndsTheUploadAndExitsCleanly)
{
    if (!CurrentTestInChild::isChild(quitMarker)) {
        AccountFolder remote;
        ASSERT_TRUE(prepare(remote));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(folderVariable), remote.path());
        CurrentTestInChild::run(quitMarker, environment, {}, std::chrono::minutes(3));
        EXPECT_TRUE(holdsOnlyTheOriginal(remote.path()));
        return;
    }
    ASSERT_NE(uploadingSession(qEnvironmentVariable(folderVariable)), nullptr);
    QQuickWindow *window = m_main.window();
    window->close();
    EXPECT_TRUE(window->isVisible()) << "the window closed under a running upload";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, sessionTimeoutMs));
}
