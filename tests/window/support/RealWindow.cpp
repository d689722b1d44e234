#include "window/support/RealWindow.h"

#include "support/app/ShownMainWindow.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

bool RealWindow::show(ShownMainWindow &window, QSize size)
{
    if (QGuiApplication::platformName() != u"xcb"_s) {
        ADD_FAILURE() << "run this program through tests/window/run-in-x11.sh";
        return false;
    }
    if (!window.load(size))
        return false;
    window.window()->setPosition(0, 0);
    const bool exposed = QTest::qWaitForWindowExposed(window.window());
    EXPECT_TRUE(exposed) << "the window never showed";
    return exposed;
}

bool RealWindow::click(ShownMainWindow &window, QQuickItem *target, int button)
{
    if (!target || !window.renderFrame())
        return false;
    const QPoint at = window.window()->mapToGlobal(
        target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    const int exitCode = QProcess::execute(u"xdotool"_s, {u"mousemove"_s, u"--sync"_s, QString::number(at.x()),
                                                         QString::number(at.y()), u"click"_s, QString::number(button)});
    return exitCode == 0;
}

bool RealWindow::type(const QString &text)
{
    return QProcess::execute(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"20"_s, text}) == 0;
}

bool RealWindow::key(const QString &key)
{
    return QProcess::execute(u"xdotool"_s, {u"key"_s, key}) == 0;
}
