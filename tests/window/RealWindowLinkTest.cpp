/*
 * Checks, on a real X display, what happens when a finger taps a hyperlink that the shell printed.
 * Each tap must raise the link prompt with the link's target. Cancel then closes the prompt and
 * opens nothing, and Open closes it and hands over exactly that one URL. The fixture supplies the
 * connected session, the pointer clicks and the timeouts, and OpenedUrls records every URL the app
 * asks to open.
 */
#include "RealMainWindow.h"

#include "terminal/SSHTerminalView.h"
#include "support/OpenedUrls.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Adds nothing to RealMainWindow: it exists to give these tests their own suite name.
class RealWindowLink : public RealMainWindow
{
};

// A link printed by the shell, tapped with a finger in the real window: the
// alert's Cancel and Open answer the X server's own pointer, and only Open
// opens the link.
TEST_F(RealWindowLink, ATappedLinkOpensOnlyWithOpen)
{
    QObject *screenModel = nullptr;
    SSHTerminalView *terminal = openConnectedSession(2, u"links"_s, screenModel);
    ASSERT_TRUE(terminal);
    OpenedUrls opened;

    terminal->send(R"(clear; printf '\033]8;;https://example.com/real\033\\the link\033]8;;\033\\\n')" "\r");
    int linkRow = -1;
    // Polls every row until one reads exactly "the link". The echoed command line holds more text,
    // so it never matches.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (int row = 0; row < terminal->emulator()->rows(); ++row) {
            if (terminal->emulator()->screenLine(row).text() == u"the link"_s)
                linkRow = row;
        }
        return linkRow >= 0;
    }, screenTimeoutMs)) << screenText(terminal).toStdString();
    const QSizeF cell = terminal->cellSize();
    // Column 2.5 is the middle of the third cell, so the tap lands inside "the link" on the row
    // that was found.
    const QPoint onLink = terminal->mapToScene(QPointF(2.5 * cell.width(), (linkRow + 0.5) * cell.height())).toPoint();
    const auto tapLink = [&] {
        QTest::touchEvent(m_main.window(), ShownMainWindow::touchScreen()).press(0, onLink, m_main.window());
        QTest::touchEvent(m_main.window(), ShownMainWindow::touchScreen()).release(0, onLink, m_main.window());
        // A tap counts only once the screen model reports a link prompt, so each check below
        // starts with the prompt open.
        return QTest::qWaitFor([&] { return screenModel->property("hasLinkPrompt").toBool(); });
    };
    const auto closed = [&] {
        return QTest::qWaitFor([&] { return !screenModel->property("hasLinkPrompt").toBool(); });
    };

    ASSERT_TRUE(tapLink());
    EXPECT_EQ(screenModel->property("linkPromptTarget").toString(), u"https://example.com/real"_s);
    ASSERT_TRUE(xclick(m_main.shown(u"cancelLinkButton"_s)));
    ASSERT_TRUE(closed());
    // Cancel must leave the list empty, which proves that only Open reaches the URL opener.
    EXPECT_TRUE(opened.urls().isEmpty());

    ASSERT_TRUE(tapLink());
    ASSERT_TRUE(xclick(m_main.shown(u"openLinkButton"_s)));
    ASSERT_TRUE(closed());
    EXPECT_EQ(opened.urls(), QList<QUrl>({QUrl(u"https://example.com/real"_s)}));
}

} // namespace
