#include "support/app/InlineQmlWindow.h"

#include "support/FrameCounter.h"
#include "support/app/ShownMainWindow.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QPoint centreOf(QQuickItem *target)
{
    return target->mapToScene(target->boundingRect().center()).toPoint();
}

} // namespace

InlineQmlWindow::InlineQmlWindow() = default;
InlineQmlWindow::~InlineQmlWindow() = default;

QQuickWindow *InlineQmlWindow::show(const QByteArray &qml, QSize size, const QVariantMap &initialProperties)
{
    m_window = nullptr;
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(u"qrc:/"_s);
    m_engine->setInitialProperties(initialProperties);
    m_engine->loadData(qml);
    m_window = ShownMainWindow::activeRootWindow(*m_engine);
    if (m_window)
        m_window->resize(size);
    return m_window;
}

QQuickItem *InlineQmlWindow::shown(const QString &name) const
{
    QQuickItem *found = nullptr;
    const bool appeared = QTest::qWaitFor([&] {
        for (QQuickItem *candidate : ShownMainWindow::itemsNamed(m_window->contentItem(), name)) {
            if (candidate->isVisible() && candidate->width() > 0)
                found = candidate;
        }
        return found != nullptr;
    });
    EXPECT_TRUE(appeared) << name.toStdString();
    return found;
}

bool InlineQmlWindow::rendered()
{
    return FrameCounter::drawNext(*m_window);
}

void InlineQmlWindow::click(QQuickItem *target)
{
    ASSERT_TRUE(rendered());
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(target));
}

void InlineQmlWindow::tap(QQuickItem *target)
{
    ASSERT_TRUE(rendered());
    const QPoint at = centreOf(target);
    QTest::touchEvent(m_window, ShownMainWindow::touchScreen()).press(0, at, m_window);
    QTest::touchEvent(m_window, ShownMainWindow::touchScreen()).release(0, at, m_window);
}

void InlineQmlWindow::drag(QQuickItem *target, QPoint by, bool touch)
{
    ASSERT_TRUE(rendered());
    const QPoint from = centreOf(target);
    constexpr int steps = 10;
    if (touch)
        QTest::touchEvent(m_window, ShownMainWindow::touchScreen()).press(0, from, m_window);
    else
        QTest::mousePress(m_window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= steps; ++step) {
        const QPoint at = from + by * step / steps;
        if (touch)
            QTest::touchEvent(m_window, ShownMainWindow::touchScreen()).move(0, at, m_window);
        else
            QTest::mouseMove(m_window, at);
    }
    if (touch)
        QTest::touchEvent(m_window, ShownMainWindow::touchScreen()).release(0, from + by, m_window);
    else
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, from + by);
}

void InlineQmlWindow::type(const char *text)
{
    for (; *text; ++text)
        QTest::keyClick(m_window, *text);
}
