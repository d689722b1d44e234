/*
 * Loads the app's main QML window in an engine of its own and checks that it starts visible and
 * titled, on the hosts tab of an empty workspace with the tab strip hidden, while a message
 * handler gathers every warning logged from loading to teardown.
 */
#include "app/TerminalWorkspaceModel.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedUserDefaults.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QStringList g_warnings;

// Records warnings, criticals and fatal messages; debug and info messages are dropped, not passed
// on to the previous handler.
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

} // namespace

TEST(MainWindow, StartsIntoTheWorkspaceOnTheHostsTabWithoutWarnings)
{
    ScopedUserDefaults defaults;
    ScopedOttavelApp app;
    // The list is global and lives for the whole test run, so earlier tests' messages are cleared
    // first.
    g_warnings.clear();
    const auto previous = qInstallMessageHandler(collectWarnings);
    {
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.load(QUrl(QStringLiteral("qrc:/Ottavel/app/Main.qml")));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->title(), QStringLiteral("Ottavel"));

        auto *workspace = window->findChild<QQuickItem *>(QStringLiteral("terminalWorkspace"));
        ASSERT_NE(workspace, nullptr);
        // The workspace item exposes its model through the "workspace" property; a null here means
        // the QML did not bind one.
        auto *model = workspace->property("workspace").value<TerminalWorkspaceModel *>();
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(model->isHostsSelected());
        EXPECT_EQ(model->rowCount(), 0);
        auto *hostsPane = window->findChild<QQuickItem *>(QStringLiteral("hostsPane"));
        ASSERT_NE(hostsPane, nullptr);
        EXPECT_DOUBLE_EQ(hostsPane->opacity(), 1);
        EXPECT_FALSE(window->findChild<QQuickItem *>(QStringLiteral("workspaceTabStrip"))->isVisible());
        EXPECT_FALSE(window->grabWindow().isNull());
    }
    // Restored before the check, so a failing expectation's own output does not go through
    // collectWarnings.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(u'\n').toStdString();
}
