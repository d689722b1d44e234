/*
 * Builds a window from QML bytes a test hands in and drives it with mouse clicks, finger taps,
 * drags and key presses. show() makes a fresh engine and keeps its single active root window.
 * Every press first goes through centreOnceDrawn, which draws a frame and then checks through a
 * QPointer that the target still exists before mapping its centre into window coordinates. shown()
 * polls the window's item tree for a visible item of the given objectName.
 */
#include "support/app/InlineQmlWindow.h"

#include "support/FrameCounter.h"
#include "support/app/ShownMainWindow.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Centre of the item's bounding rectangle, mapped to scene coordinates and rounded to whole
// pixels.
QPoint centreOf(QQuickItem *target)
{
    return target->mapToScene(target->boundingRect().center()).toPoint();
}

} // namespace

InlineQmlWindow::InlineQmlWindow() = default;
InlineQmlWindow::~InlineQmlWindow() = default;

QQuickWindow *InlineQmlWindow::show(const QByteArray &qml, QSize size, const QVariantMap &initialProperties)
{
    // Cleared first so that a failed load leaves no pointer into a window that went away with the
    // old engine.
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
    // Polled until some candidate is visible with a positive width; a zero-width item counts as
    // not laid out yet.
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

std::optional<QPoint> InlineQmlWindow::centreOnceDrawn(QQuickItem *target)
{
    if (!target) {
        ADD_FAILURE() << "there was no item to press";
        return std::nullopt;
    }
    // The frame lets the event loop run: a list still scrolling moves the
    // item, or takes its delegate away.
    const QPointer<QQuickItem> kept(target);
    // The name is copied now, because after the frame the item may be deleted and only the copy
    // can label the failure.
    const QString name = target->objectName();
    if (!rendered()) {
        ADD_FAILURE() << "no frame came before the press on " << name.toStdString();
        return std::nullopt;
    }
    if (!kept) {
        ADD_FAILURE() << name.toStdString() << " went away before it was pressed";
        return std::nullopt;
    }
    return centreOf(kept);
}

void InlineQmlWindow::click(QQuickItem *target)
{
    if (const std::optional<QPoint> at = centreOnceDrawn(target))
        QTest::mouseClick(m_window, Qt::LeftButton, {}, *at);
}

void InlineQmlWindow::tap(QQuickItem *target)
{
    const std::optional<QPoint> at = centreOnceDrawn(target);
    if (!at)
        return;
    // Press and release share touch point id 0 on the one shared touch device, so together they
    // make a single tap.
    QTest::touchEvent(m_window, ShownMainWindow::touchScreen()).press(0, *at, m_window);
    QTest::touchEvent(m_window, ShownMainWindow::touchScreen()).release(0, *at, m_window);
}

void InlineQmlWindow::drag(QQuickItem *target, QPoint by, bool touch)
{
    const std::optional<QPoint> start = centreOnceDrawn(target);
    if (!start)
        return;
    const QPoint from = *start;
    constexpr int steps = 10;
    if (touch)
        QTest::touchEvent(m_window, ShownMainWindow::touchScreen()).press(0, from, m_window);
    else
        QTest::mousePress(m_window, Qt::LeftButton, {}, from);
    // Each point is worked out from the start rather than from the last point, so rounding never
    // builds up; e.g. by = (100, 0) moves through x offsets 10, 20, … 100.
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
    // Each char is sent as its own key click, up to the terminating null.
    for (; *text; ++text)
        QTest::keyClick(m_window, *text);
}
