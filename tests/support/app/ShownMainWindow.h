#pragma once

#include "app/OttavIncubationController.h"

#include <QList>
#include <QPointF>
#include <QQmlApplicationEngine>
#include <QSize>
#include <QString>

class QPointingDevice;
class QQuickItem;
class QQuickWindow;
class SSHTerminalView;
class TerminalWorkspaceModel;

// The app's root screen (Main.qml) in a window on the offscreen platform,
// driven the way a person would: items found by objectName, clicks at their
// centre after the window has drawn what changed. Uses whatever OttavelApp,
// settings and secret store the test installed before load().
class ShownMainWindow
{
public:
    // Loads Main.qml at `size` and waits until the workspace has laid out its
    // area; false (with a test failure) when it could not.
    bool load(QSize size = {1024, 720});

    QQuickWindow *window() const { return m_window; }
    TerminalWorkspaceModel *workspace() const { return m_workspace; }

    // Every item below `root` (in item order) whose objectName is `name`.
    static QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name);
    static QQuickItem *childOf(QQuickItem *parent, const QString &name);
    // The one window a test's inline QML made, once it is active; null (with
    // a test failure) when none came up.
    static QQuickWindow *activeRootWindow(const QQmlApplicationEngine &engine);
    // Searches the whole window, popups included.
    QList<QQuickItem *> items(const QString &name) const;
    QQuickItem *item(const QString &name) const;

    // The first visible item of that name, once the window shows one; null
    // (with a test failure) when none appears.
    QQuickItem *shown(const QString &name) const;
    // The shown item scrolled into the form holding it, once every stack
    // holding it has stopped sliding: ready for a person's tap.
    QQuickItem *revealed(const QString &name) const;
    // Clicks the revealed item; false when it never showed.
    bool clickShown(const QString &name);
    // Scrolls the nearest form holding the item until the item is in view.
    static void scrollIntoView(QQuickItem *target);

    // Lets the window lay out and draw what changed, as the person would see
    // it before their next tap.
    bool renderFrame();
    // Whether QML is still making something asynchronously (a sheet's
    // screen, a banner): until it is made and a frame has laid it out, what
    // it will show is not where it will be.
    bool isMakingItems() const { return m_incubation.incubatingObjectCount() > 0; }
    // A click at `at` in the target's coordinates, by default its centre.
    void click(QQuickItem *target, QPointF at = {});
    // A finger's tap at the target's centre, on a touch screen of the test's.
    void tap(QQuickItem *target);
    static QPointingDevice *touchScreen();

    // The first terminal at or below `root`.
    static SSHTerminalView *terminalIn(QQuickItem *root);

private:
    QQmlApplicationEngine m_engine;
    // As the app's: what QML makes asynchronously is made in short steps.
    OttavIncubationController m_incubation{m_engine};
    QQuickWindow *m_window = nullptr;
    TerminalWorkspaceModel *m_workspace = nullptr;
};
