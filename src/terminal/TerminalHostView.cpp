/*
 * Lays a terminal view and its accessory bar out inside the host and paints the background behind
 * them. relayout() is the one place where the sizes are set: it takes the keyboard overlap from
 * the input method's rectangle, decides whether the bar shows, shortens the terminal by both and
 * restores its scroll position. It runs after construction (through attachAccessoryBar), on size
 * changes, when the terminal's focus, cell size or bar changes, and on each keyboard rectangle
 * change. The bar item is made once from QML and afterwards only given the new bar.
 */
#include "terminal/TerminalHostView.h"

#include "terminal/SSHTerminalView.h"
#include "terminal/TerminalAccessoryBar.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRectangleNode>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Phones and tablets type on a keyboard drawn on the screen. Elsewhere the
// input method says so by showing one (a virtual keyboard module).
bool deviceShowsOnScreenKeyboard()
{
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    return true;
#else
    // On a desktop this counts only if the input method shows a keyboard when the host is made.
    return QGuiApplication::inputMethod()->isVisible();
#endif
}

} // namespace

TerminalHostView::TerminalHostView(SSHTerminalView *terminalView, QQmlEngine *engine, QQuickItem *parent)
    : QQuickItem(parent)
    , m_terminalView(terminalView)
    , m_keyboardComesAndGoes(deviceShowsOnScreenKeyboard())
{
    // Without this flag, updatePaintNode is never called and no background is drawn.
    setFlag(ItemHasContents);
    // setParent ties the terminal's lifetime to the host; setParentItem makes it drawn inside the
    // host.
    terminalView->setParent(this);
    terminalView->setParentItem(this);
    // Set before attachAccessoryBar, which makes the bar item only when there is an engine.
    m_engine = engine;
    attachAccessoryBar();
    connect(terminalView, &QQuickItem::activeFocusChanged, this, &TerminalHostView::relayout);
    // The rows a desktop's bar leaves the terminal depend on the font.
    connect(terminalView, &TerminalEmulatorView::cellSizeChanged, this, &TerminalHostView::relayout);
    // heightWithBar scales with the row height, so it changes with the cell size.
    connect(terminalView, &TerminalEmulatorView::cellSizeChanged, this, &TerminalHostView::heightWithBarChanged);
    connect(terminalView, &SSHTerminalView::accessoryBarChanged, this, &TerminalHostView::attachAccessoryBar);
    installKeyboardObservers();
}

TerminalHostView::~TerminalHostView()
{
    removeKeyboardObservers();
}

void TerminalHostView::setBackgroundColor(const QColor &color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    update();
    Q_EMIT backgroundColorChanged();
}

QQuickItem *TerminalHostView::accessoryBarItem() const
{
    return showsAccessoryBar() ? m_accessoryBarItem.get() : nullptr;
}

// MARK: Keyboard

void TerminalHostView::installKeyboardObservers()
{
    // Guards against connecting twice.
    if (m_keyboardObserver)
        return;
    QInputMethod *inputMethod = QGuiApplication::inputMethod();
    m_keyboardObserver = connect(inputMethod, &QInputMethod::keyboardRectangleChanged, this,
                                 [this, inputMethod] { keyboardFrameDidChange(inputMethod->keyboardRectangle()); });
}

void TerminalHostView::removeKeyboardObservers()
{
    // Clearing the handle lets installKeyboardObservers connect again.
    disconnect(m_keyboardObserver);
    m_keyboardObserver = {};
}

void TerminalHostView::keyboardFrameDidChange(const QRectF &keyboardInWindow)
{
    m_keyboardInWindow = keyboardInWindow;
    // This never switches back, so a device that once showed a keyboard keeps the focus-driven
    // bar.
    if (!keyboardInWindow.isEmpty())
        m_keyboardComesAndGoes = true;
    relayout();
}

// MARK: Accessory bar

void TerminalHostView::attachAccessoryBar()
{
    TerminalAccessoryBar *bar = m_terminalView->accessoryBar();
    // An existing item is handed the new bar, which may be null; otherwise an item is made only
    // when there is both a bar and an engine.
    if (m_accessoryBarItem)
        m_accessoryBarItem->setProperty("bar", QVariant::fromValue(bar));
    else if (bar && m_engine)
        createAccessoryBarItem(bar);
    relayout();
}

void TerminalHostView::createAccessoryBarItem(TerminalAccessoryBar *bar)
{
    QQmlComponent component(m_engine, QUrl(u"qrc:/Ottavel/terminal/TerminalAccessoryBarView.qml"_s));
    // Held in a unique_ptr, so an object that is not an item is deleted on the early return.
    std::unique_ptr<QObject> object(component.createWithInitialProperties({{u"bar"_s, QVariant::fromValue(bar)}}));
    auto *item = qobject_cast<QQuickItem *>(object.get());
    if (!item) {
        qWarning("Terminal accessory bar: %s", qPrintable(component.errorString()));
        return;
    }
    // Ownership moves from the temporary holder to m_accessoryBarItem.
    object.release();
    m_accessoryBarItem.reset(item);
    item->setObjectName(u"terminalAccessoryBar"_s);
    item->setParentItem(this);
}

double TerminalHostView::heightWithBar() const
{
    const double rowHeight = m_terminalView ? m_terminalView->cellSize().height() : 0;
    // For example, with 17-pixel rows, 12 rows add 204 to the bar's height.
    return TerminalAccessoryBar::barHeight + minimumRowsBesideBar * rowHeight;
}

bool TerminalHostView::showsAccessoryBar() const
{
    if (!m_accessoryBarItem || !m_terminalView || !m_terminalView->accessoryBar())
        return false;
    // Where the keyboard comes and goes, the bar follows the terminal's focus; otherwise it
    // depends only on whether the host is tall enough.
    if (m_keyboardComesAndGoes)
        return m_terminalView->hasActiveFocus();
    return height() >= heightWithBar();
}

// MARK: Layout

void TerminalHostView::relayout()
{
    if (!m_terminalView)
        return;
    const SSHTerminalView::ScrollState before = m_terminalView->scrollState();

    double keyboardOverlap = 0;
    if (!m_keyboardInWindow.isEmpty())
        keyboardOverlap = std::max(0.0, height() - mapRectFromScene(m_keyboardInWindow).top());
    const bool showsBar = showsAccessoryBar();
    const double barHeight = showsBar ? double(TerminalAccessoryBar::barHeight) : 0;
    // The bar rides on top of the keyboard, so the terminal ends above both.
    const double inset = std::clamp(keyboardOverlap + barHeight, 0.0, height());
    if (m_accessoryBarItem) {
        m_accessoryBarItem->setProperty("hasOnScreenKeyboard", m_keyboardComesAndGoes);
        m_accessoryBarItem->setVisible(showsBar);
        if (showsBar)
            m_accessoryBarItem->setSize({width(), barHeight});
        // Placed directly above the keyboard, even while hidden.
        m_accessoryBarItem->setPosition({0, height() - inset});
    }

    const QSizeF terminalSize(width(), height() - inset);
    // Compared before setSize, to learn whether the scroll position needs restoring.
    const bool moved = terminalSize != m_terminalView->size();
    m_terminalView->setSize(terminalSize);
    if (inset != m_bottomInset) {
        m_bottomInset = inset;
        Q_EMIT bottomInsetChanged();
    }
    // Nothing was resized, so the scroll position stands.
    if (!moved)
        return;
    // Uses the state read before the resize: a terminal at the bottom follows the live end, any
    // other keeps its top row.
    if (before.isAtBottom)
        m_terminalView->scrollToLiveEnd();
    else
        m_terminalView->scrollToRow(before.topRow);
}

void TerminalHostView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone leaves the layout unchanged.
    if (newGeometry.size() != oldGeometry.size())
        relayout();
}

QSGNode *TerminalHostView::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    // The node is null on the first call; later calls reuse the rectangle made then.
    auto *rectangle = static_cast<QSGRectangleNode *>(node);
    if (!rectangle)
        rectangle = window()->createRectangleNode();
    rectangle->setRect(boundingRect());
    rectangle->setColor(m_backgroundColor);
    return rectangle;
}
