/*
 * Drives the shown main window with real pointer and keyboard input through RealWindow, finding
 * items by polling the scene tree of the top layer until they show. A press goes from a finder
 * through ready, which scrolls, wheels, waits for the item to be enabled and still and checks it
 * lies in the window, then on to click; pressOpening also compares the open popups before and
 * after. Every problem goes through failed, which adds a gtest failure, reports new QML warnings
 * and may save a numbered screenshot. check reports warnings and popup containment faults, each
 * fault only once per tour.
 */
#include "PressedWindow.h"

#include "support/app/ShownMainWindow.h"
#include "window/support/LayoutCensus.h"
#include "window/support/RealWindow.h"
#include "window/support/WindowLayers.h"

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

using namespace Qt::StringLiterals;

namespace {

// Drawn, and not faded out with a pane or a closing popup.
bool isShown(QQuickItem *item)
{
    // Any hidden ancestor, or one faded below 0.01 opacity, hides the item even when the item's
    // own visible flag is true.
    for (QQuickItem *parent = item; parent; parent = parent->parentItem()) {
        if (!parent->isVisible() || parent->opacity() < 0.01)
            return false;
    }
    return item->width() > 0 && item->height() > 0;
}

// Pre-order walk in item order, so deeper and later siblings come after their parents; an
// invisible child's whole subtree is skipped.
void collectShown(QQuickItem *root, const std::function<bool(QQuickItem *)> &wanted, QList<QQuickItem *> &found)
{
    for (QQuickItem *child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (wanted(child) && isShown(child))
            found << child;
        collectShown(child, wanted, found);
    }
}

// What a click on a text presses: the button it is drawn in, if any.
QQuickItem *pressedFor(QQuickItem *text, QQuickItem *layer)
{
    // The walk stops at the layer, so a button beneath the popup is never returned; with no button
    // found, the text itself is clicked.
    for (QQuickItem *parent = text; parent && parent != layer; parent = parent->parentItem()) {
        if (parent->inherits("QQuickAbstractButton"))
            return parent;
    }
    return text;
}

} // namespace

PressedWindow::PressedWindow(ShownMainWindow &main)
    : m_main(main)
{
    // failed reports seconds counted from here.
    m_clock.start();
}

QQuickItem *PressedWindow::topLayer() const
{
    QQuickItem *top = WindowLayers::topPopup(m_main.window());
    return top ? top : m_main.window()->contentItem();
}

QQuickItem *PressedWindow::lastShown(const std::function<bool(QQuickItem *)> &wanted, QQuickItem *root,
                                     const QString &what) const
{
    QQuickItem *found = nullptr;
    // qWaitFor processes events between polls, so items made over several frames turn up. With no
    // root, the top layer is looked up again on each poll, and a popup that opens meanwhile
    // becomes where the search happens.
    const bool appeared = QTest::qWaitFor(
        [&] {
            QList<QQuickItem *> matching;
            collectShown(root ? root : topLayer(), wanted, matching);
            // Of several matches, the last in item order is taken, e.g. the newest of two rows
            // sharing a name.
            found = matching.isEmpty() ? nullptr : matching.last();
            return found != nullptr;
        },
        stepTimeoutMs);
    // found is null here, so callers see null after the failure has been recorded.
    if (!appeared)
        failed(what + u" never showed"_s);
    return found;
}

QQuickItem *PressedWindow::shown(const QString &name, QQuickItem *root) const
{
    return lastShown([&](QQuickItem *item) { return item->objectName() == name; }, root, name);
}

QQuickItem *PressedWindow::shownWith(const QString &name, const char *property, const QVariant &value) const
{
    return lastShown([&](QQuickItem *item) { return item->objectName() == name && item->property(property) == value; },
                     nullptr, u"%1 with %2 %3"_s.arg(name, QString::fromLatin1(property), value.toString()));
}

QQuickItem *PressedWindow::entry(const QString &text) const
{
    QQuickItem *found = lastShown(
        [&](QQuickItem *item) { return item->inherits("QQuickText") && item->property("text") == text; }, nullptr,
        u"an entry reading \"%1\""_s.arg(text));
    // A null found has already failed in lastShown; otherwise the text is mapped to its enclosing
    // button on the top layer.
    return found ? pressedFor(found, topLayer()) : nullptr;
}

bool PressedWindow::waitUntilStill(const QPointer<QQuickItem> &item) const
{
    return RealWindow::waitUntilStill(m_main, item, stepTimeoutMs);
}

void PressedWindow::wheelIntoView(const QPointer<QQuickItem> &item) const
{
    QQuickItem *strip = item->parentItem();
    // Finds the nearest ancestor Flickable whose content is wider than itself, i.e. one that
    // scrolls sideways.
    while (strip && !(strip->inherits("QQuickFlickable") && strip->property("contentWidth").toReal() > strip->width()))
        strip = strip->parentItem();
    if (!strip)
        return;
    // A person turns the wheel over a strip that scrolls sideways: up
    // towards its start, down towards its end.
    constexpr int turns = 40;
    for (int turn = 0; turn < turns && item; ++turn) {
        // Centre x in the strip's coordinates. For a 300-px strip, a centre at -50 sends X button
        // 4 (towards the start) and one at 350 sends button 5; the loop ends early once the item
        // is destroyed.
        const qreal centre = item->mapToItem(strip, QPointF(item->width() / 2, 0)).x();
        if (centre >= 0 && centre <= strip->width())
            return;
        RealWindow::click(m_main, strip, centre < 0 ? 4 : 5);
        // A frame is rendered so that the next mapping sees the scrolled position.
        m_main.renderFrame();
    }
}

QPointer<QQuickItem> PressedWindow::ready(const Finder &find, bool enabled) const
{
    // Lists make their rows anew as they change: a row may go while it
    // settles, and its new one is looked for again.
    constexpr int attempts = 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QPointer<QQuickItem> item = find();
        // A finder that returns null has already reported its failure, so none is added here.
        if (!item)
            return nullptr;
        ShownMainWindow::scrollIntoView(item);
        wheelIntoView(item);
        // A control that a busy screen disables is pressed once it is
        // enabled again, as a person waits for it.
        const bool usable = !enabled || QTest::qWaitFor([&] { return !item || item->isEnabled(); }, stepTimeoutMs);
        const bool still = usable && waitUntilStill(item);
        // The item was destroyed during the waits, which happens when a list rebuilt its row, so
        // the finder runs again, up to three times.
        if (!item)
            continue;
        const QString name = LayoutCensus::describe(item);
        if (!usable || !still) {
            failed(name + (usable ? u" never stopped moving"_s : u" stayed disabled"_s));
            return nullptr;
        }
        // For a 1280x800 window, a centre at (1300, 40) is rejected, since the click would land
        // outside the window.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        if (!QRectF(QPointF(), m_main.window()->size()).contains(centre)) {
            failed(name + u" lies outside the window, out of reach"_s);
            return nullptr;
        }
        return item;
    }
    failed(u"what was to be pressed kept going away"_s);
    return nullptr;
}

bool PressedWindow::click(QQuickItem *item, int button)
{
    // A null item from ready is not clicked and returns false; the EXPECT passes then, because
    // ready already failed.
    const bool clicked = item && RealWindow::click(m_main, item, button);
    EXPECT_TRUE(!item || clicked) << "xdotool could not click " << LayoutCensus::describe(item).toStdString();
    return clicked;
}

bool PressedWindow::press(const Finder &find, int button)
{
    return click(ready(find, true), button);
}

bool PressedWindow::pressDisabled(QQuickItem *item)
{
    return click(ready([item] { return item; }, false), 1);
}

bool PressedWindow::pressOpening(const Finder &find, int button)
{
    // The snapshot is taken after ready and before the click, so popups already open don't count;
    // success needs at least one popup item that was not there before.
    const QPointer<QQuickItem> item = ready(find, true);
    const QList<QQuickItem *> before = WindowLayers::openPopupItems(m_main.window());
    return click(item, button) && waitFor(
        [&] {
            const QList<QQuickItem *> now = WindowLayers::openPopupItems(m_main.window());
            return std::any_of(now.cbegin(), now.cend(), [&](QQuickItem *popup) { return !before.contains(popup); });
        },
        u"a popup to open"_s);
}

bool PressedWindow::fill(const QString &name, const QString &text)
{
    QPointer<QQuickItem> field = shown(name);
    // Each step runs only if the previous one succeeded. Focus is awaited so the keys land in the
    // field, and the QPointer turns a destroyed field into false instead of a dangling read.
    return press(field) && waitFor([&] { return field && field->hasActiveFocus(); }, name + u" to take the keyboard"_s)
        && retype(text) && waitFor([&] { return field && field->property("text") == text; }, name + u" to read "_s + text);
}

bool PressedWindow::type(const QString &text)
{
    return RealWindow::type(text);
}

bool PressedWindow::key(const QString &key)
{
    return RealWindow::key(key);
}

bool PressedWindow::retype(const QString &text)
{
    // Select-all first so the typed text replaces the field's contents instead of being added to
    // them.
    return key(u"ctrl+a"_s) && type(text);
}

bool PressedWindow::waitFor(const std::function<bool()> &done, const QString &what, int timeoutMs) const
{
    const bool happened = QTest::qWaitFor(done, timeoutMs);
    if (!happened)
        failed(u"waited in vain for "_s + what);
    return happened;
}

int PressedWindow::openPopups() const
{
    return WindowLayers::openPopups(m_main.window());
}

bool PressedWindow::waitForPopups(int count) const
{
    // Waits for exactly `count` popups, not at least that many.
    return waitFor([&] { return openPopups() == count; }, u"%1 open popups"_s.arg(count));
}

void PressedWindow::closeDownTo(int count)
{
    while (openPopups() > count) {
        QQuickItem *top = WindowLayers::topPopup(m_main.window());
        // close is called on the QObject parent of the top popup item, which check also treats as
        // the popup itself; if a popup won't close in time, the loop stops rather than spinning.
        QMetaObject::invokeMethod(top->parent(), "close");
        if (!waitFor([&] { return !top->isVisible(); }, u"a popup to close"_s))
            return;
    }
}

void PressedWindow::failed(const QString &what) const
{
    ADD_FAILURE() << what.toStdString() << " (" << m_clock.elapsed() / 1000 << " s into the tour)";
    reportQmlWarnings(u"meanwhile"_s);
    const QString folder = qEnvironmentVariable("OTTAVEL_TOUR_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // The counter is shared by every instance in the process, so screenshots from later tests keep
    // numbering on; arg with width 3, base 10 and '0' fill turns 7 into 007.png.
    static int shots = 0;
    const QString name = QDir(folder).filePath(u"%1.png"_s.arg(++shots, 3, 10, QChar(u'0')));
    m_main.window()->grabWindow().save(name);
    std::cerr << "the window then: " << name.toStdString() << '\n';
}

void PressedWindow::reportQmlWarnings(const QString &step) const
{
    const QStringList logged = m_warnings.fromQml();
    // Only warnings logged since the last report are failed; m_warningsSeen is mutable so that
    // const methods such as failed can advance it.
    for (qsizetype i = m_warningsSeen; i < logged.size(); ++i)
        ADD_FAILURE() << step.toStdString() << ": QML logged: " << logged[i].toStdString();
    m_warningsSeen = logged.size();
}

void PressedWindow::check(const QString &step)
{
    reportQmlWarnings(step);
    for (QQuickItem *popup : WindowLayers::openPopupItems(m_main.window())) {
        // Popups that are hidden or still moving once the wait has run out are skipped, not
        // judged.
        if (!isShown(popup) || !waitUntilStill(popup))
            continue;
        // The style's own dialog is square and styled apart from the
        // theme; the app's alerts are OttavAlerts.
        if (popup->parent()->inherits("QQuickDialog")) {
            const QString title = popup->parent()->property("title").toString();
            failed(step + u": \"%1\" is drawn as the style's dialog"_s.arg(title));
        }
        QStringList faults = LayoutCensus::containmentFaults(m_main.window(), popup);
        // What was made a moment ago may still wait for the frame that lays
        // it out (a banner below the window, where its layout held nothing):
        // a fault is judged again once the screen has settled over frames.
        if (!faults.isEmpty() && waitUntilStill(popup))
            faults = LayoutCensus::containmentFaults(m_main.window(), popup);
        // A fault is failed only at the first step it appears on; later steps that still show it
        // stay silent.
        for (const QString &fault : faults) {
            if (!m_faultsSeen.contains(fault))
                failed(step + u": "_s + fault);
            m_faultsSeen.insert(fault);
        }
    }
}
