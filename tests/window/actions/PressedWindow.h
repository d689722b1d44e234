#pragma once

#include "support/CollectedWarnings.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

class ShownMainWindow;

// The app's window pressed as a person does, through the X server's pointer
// and keyboard, and looked at after each step for what no person should
// meet: anything QML logged (a TypeError, a binding loop), a popup whose
// texts or buttons lie outside it or outside the window, and an alert drawn
// as the style's bare dialog.
//
// What is pressed is looked for on the layer a person sees on top: the
// popup drawn last, or the window's own content when none is open.
class PressedWindow
{
public:
    static constexpr int stepTimeoutMs = 10000;

    explicit PressedWindow(ShownMainWindow &main);

    // The popup on top, or the window's content.
    QQuickItem *topLayer() const;
    // The last item named `name` below `root` (by default the top layer)
    // that a person can see, once one shows; null, with a test failure,
    // when none does.
    QQuickItem *shown(const QString &name, QQuickItem *root = nullptr) const;
    // The last shown item on the top layer named `name` whose `property`
    // reads `value` (a list's row of one host, one file), once one shows.
    QQuickItem *shownWith(const QString &name, const char *property, const QVariant &value) const;
    // The button, menu entry or list row on the top layer that reads
    // `text`, once one shows; null, with a test failure, when none does.
    QQuickItem *entry(const QString &text) const;

    // Looks up what is to be pressed; null, with a test failure, when it
    // is not there.
    using Finder = std::function<QQuickItem *()>;

    // A click of the pointer's button (1 left, 3 right) on what `find`
    // returns, once it is scrolled into view, enabled and has stopped
    // moving (found again when a list made it anew meanwhile); false, with
    // a test failure, when it never showed, stayed disabled or lies
    // outside the window.
    bool press(const Finder &find, int button = 1);
    bool press(QQuickItem *item) { return press([item] { return item; }); }
    bool press(const QString &name) { return press([=, this] { return shown(name); }); }
    bool pressEntry(const QString &text) { return press([=, this] { return entry(text); }); }
    // A click on an item that a person sees disabled, to show that it does
    // nothing.
    bool pressDisabled(QQuickItem *item);
    // A press that opens a popup (a menu, a sheet); false, with a test
    // failure, when none opened.
    bool pressOpening(const Finder &find, int button = 1);
    bool pressOpening(const QString &name) { return pressOpening([=, this] { return shown(name); }); }
    // A right click, which opens the menu of what `find` returns.
    bool openMenu(const Finder &find) { return pressOpening(find, 3); }
    bool openMenu(const QString &name, const char *property, const QVariant &value)
    {
        return openMenu([=, this] { return shownWith(name, property, value); });
    }
    // Presses the field named `name`, waits until it has the keyboard, and
    // types `text` over what it held; true once the field reads `text`.
    bool fill(const QString &name, const QString &text);

    // Text typed, and a key pressed by its X name, into what has the focus.
    static bool type(const QString &text);
    static bool key(const QString &key);
    // Selects all of the focused field and types `text` over it.
    static bool retype(const QString &text);

    // Waits until `done` holds; false, with a test failure naming `what`,
    // when it did not within the timeout.
    bool waitFor(const std::function<bool()> &done, const QString &what, int timeoutMs = stepTimeoutMs) const;
    bool waitForPopups(int count) const;
    int openPopups() const;
    // Closes popups, the top one first, until `count` are open.
    void closeDownTo(int count);

    // What Qt logged since the window was shown that mentions `text`.
    QStringList logged(const QString &text) const { return m_warnings.mentioning({text}); }

    // Fails, naming the step, with what QML logged since the last check,
    // with what of each open popup lies outside it or outside the window,
    // and with an open popup drawn as the style's bare dialog.
    void check(const QString &step);

private:
    // What `find` returns once it is still, in the window and (when asked)
    // enabled, ready for a click; null, with a test failure, when it never
    // is.
    QPointer<QQuickItem> ready(const Finder &find, bool enabled) const;
    bool click(QQuickItem *item, int button);
    // Turns the mouse wheel over the strip that scrolls the item sideways
    // until the item is in view.
    void wheelIntoView(const QPointer<QQuickItem> &item) const;
    QQuickItem *lastShown(const std::function<bool(QQuickItem *)> &wanted, QQuickItem *root, const QString &what) const;
    // A test failure, with what QML logged since the last look; with
    // OTTAVEL_TOUR_SCREENSHOTS naming a folder, the window as it was is
    // saved there for a person to look at.
    void failed(const QString &what) const;
    void reportQmlWarnings(const QString &step) const;
    // Until nothing is being made and the item stays where the last frame
    // drew it.
    bool waitUntilStill(const QPointer<QQuickItem> &item) const;

    ShownMainWindow &m_main;
    CollectedWarnings m_warnings;
    // What was reported already: each QML warning once, each layout fault
    // at the first step it showed on.
    mutable qsizetype m_warningsSeen = 0;
    QSet<QString> m_faultsSeen;
    QElapsedTimer m_clock;
};
