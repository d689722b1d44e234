/*
 * Finds items in a QML window by objectName and presses them as a person would, once the window
 * has drawn. load() brings up Main.qml and keeps its window and the workspace model taken from the
 * terminalWorkspace item, and later lookups search from the window's content item. revealed()
 * builds on shown(): it scrolls the item into its nearest Flickable and waits for every enclosing
 * StackView to stop. click() and tap() draw a frame before sending events at scene coordinates.
 */
#include "support/app/ShownMainWindow.h"

#include "app/TerminalWorkspaceModel.h"
#include "support/FrameCounter.h"
#include "terminal/SSHTerminalView.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

QQuickWindow *ShownMainWindow::activeRootWindow(const QQmlApplicationEngine &engine)
{
    // Zero root objects, several, or one that is not a window all count as a failure.
    auto *window = engine.rootObjects().size() == 1 ? qobject_cast<QQuickWindow *>(engine.rootObjects().first())
                                                    : nullptr;
    if (!window) {
        ADD_FAILURE() << "the QML made no single window";
        return nullptr;
    }
    window->requestActivate();
    if (!QTest::qWaitForWindowActive(window)) {
        ADD_FAILURE() << "the window never became active";
        return nullptr;
    }
    return window;
}

bool ShownMainWindow::load(QSize size)
{
    m_engine.addImportPath(u"qrc:/"_s);
    m_engine.load(QUrl(u"qrc:/Ottavel/app/Main.qml"_s));
    if (m_engine.rootObjects().size() != 1) {
        ADD_FAILURE() << "Main.qml did not load";
        return false;
    }
    m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
    // The window is checked first because item() dereferences it.
    QQuickItem *view = m_window ? item(u"terminalWorkspace"_s) : nullptr;
    m_workspace = view ? view->property("workspace").value<TerminalWorkspaceModel *>() : nullptr;
    if (!m_workspace) {
        ADD_FAILURE() << "Main.qml shows no workspace";
        return false;
    }
    m_window->resize(size);
    // Polled until the model's area width equals the requested width, e.g. 1024 for the default
    // size, which shows the resize has been laid out.
    const bool laidOut = QTest::qWaitFor([&] { return m_workspace->areaSize().width() == size.width(); });
    EXPECT_TRUE(laidOut) << "the workspace area never took the window's width";
    return laidOut;
}

QList<QQuickItem *> ShownMainWindow::itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    // Depth-first in child order: a match is listed before anything beneath it.
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            found << child;
        found << itemsNamed(child, name);
    }
    return found;
}

QQuickItem *ShownMainWindow::childOf(QQuickItem *parent, const QString &name)
{
    const QList<QQuickItem *> found = itemsNamed(parent, name);
    return found.isEmpty() ? nullptr : found.first();
}

QList<QQuickItem *> ShownMainWindow::items(const QString &name) const
{
    return itemsNamed(m_window->contentItem(), name);
}

QQuickItem *ShownMainWindow::item(const QString &name) const
{
    return childOf(m_window->contentItem(), name);
}

QQuickItem *ShownMainWindow::shown(const QString &name) const
{
    QQuickItem *found = nullptr;
    const bool appeared = QTest::qWaitFor([&] {
        // Returns on the first visible match with a positive width; earlier hidden or zero-width
        // matches are skipped.
        for (QQuickItem *candidate : items(name)) {
            if (candidate->isVisible() && candidate->width() > 0) {
                found = candidate;
                return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(appeared) << name.toStdString();
    return found;
}

QQuickItem *ShownMainWindow::revealed(const QString &name) const
{
    QQuickItem *target = shown(name);
    if (!target)
        return nullptr;
    scrollIntoView(target);
    // Pushed screens slide in; tap once every stack holding it is still.
    const bool settled = QTest::qWaitFor([&] {
        // Every ancestor is checked, and any StackView whose busy property is true means a
        // transition is still running.
        for (QQuickItem *parent = target->parentItem(); parent; parent = parent->parentItem()) {
            if (parent->inherits("QQuickStackView") && parent->property("busy").toBool())
                return false;
        }
        return true;
    });
    EXPECT_TRUE(settled) << name.toStdString();
    return target;
}

bool ShownMainWindow::clickShown(const QString &name)
{
    QQuickItem *target = revealed(name);
    // The pointer converts to bool: true only when the item showed and was clicked.
    if (target)
        click(target);
    return target;
}

void ShownMainWindow::scrollIntoView(QQuickItem *target)
{
    // Only the nearest Flickable ancestor is used; the return below ends the walk after it, even
    // when no scroll was needed.
    for (QQuickItem *parent = target->parentItem(); parent; parent = parent->parentItem()) {
        if (!parent->inherits("QQuickFlickable"))
            continue;
        QQuickItem *content = parent->property("contentItem").value<QQuickItem *>();
        // The item's rectangle in the content item's coordinates, which contentY is measured
        // against.
        const QRectF inContent = target->mapRectToItem(content, target->boundingRect());
        const qreal top = parent->property("contentY").toReal();
        // Scrolls only when part of the item lies outside the viewport, and then centres it,
        // clamped at 0; e.g. with a height of 400, an item centred at y 900 gives contentY 700,
        // and one centred at 100 gives 0 rather than -100.
        if (inContent.bottom() > top + parent->height() || inContent.top() < top)
            parent->setProperty("contentY", std::max<qreal>(0, inContent.center().y() - parent->height() / 2));
        return;
    }
}

bool ShownMainWindow::renderFrame()
{
    return FrameCounter::drawNext(*m_window);
}

void ShownMainWindow::click(QQuickItem *target, QPointF at)
{
    EXPECT_TRUE(renderFrame());
    // A null `at` selects the centre; e.g. a 200x40 item is clicked at (100, 20) in its own
    // coordinates.
    const QPointF local = at.isNull() ? QPointF(target->width() / 2, target->height() / 2) : at;
    QTest::mouseClick(m_window, Qt::LeftButton, {}, target->mapToScene(local).toPoint());
}

void ShownMainWindow::tap(QQuickItem *target)
{
    EXPECT_TRUE(renderFrame());
    const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::touchEvent(m_window, touchScreen()).press(0, at, m_window);
    QTest::touchEvent(m_window, touchScreen()).release(0, at, m_window);
}

QPointingDevice *ShownMainWindow::touchScreen()
{
    // Created once and then shared by every caller for the rest of the process, so all taps come
    // from the same device.
    static QPointingDevice *device = QTest::createTouchDevice();
    return device;
}

SSHTerminalView *ShownMainWindow::terminalIn(QQuickItem *root)
{
    // The root is checked before its children, depth-first, so the first terminal in item order is
    // the one returned.
    if (auto *terminal = qobject_cast<SSHTerminalView *>(root))
        return terminal;
    for (QQuickItem *child : root->childItems()) {
        if (SSHTerminalView *terminal = terminalIn(child))
            return terminal;
    }
    return nullptr;
}
