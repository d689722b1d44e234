#pragma once

#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

class QQmlEngine;
class SSHTerminalView;
class TerminalAccessoryBar;

// Holds a terminal view edge to edge and keeps its bottom edge clear of what
// covers it: the on-screen keyboard (as the input method reports it) and the
// accessory key bar, which sits just above the keyboard while the terminal
// has keyboard focus. The terminal keeps its scroll position across these
// changes. Paints the terminal's background colour behind everything.
class TerminalHostView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by a TerminalContainer")

    Q_PROPERTY(SSHTerminalView *terminalView READ terminalView CONSTANT)
    // How far the terminal's bottom edge is lifted above the host's.
    Q_PROPERTY(double bottomInset READ bottomInset NOTIFY bottomInsetChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)

public:
    // Takes the terminal view as its child. With an engine, the terminal's
    // accessory bar is drawn by TerminalAccessoryBarView.qml; without one
    // (headless tests) no bar is shown.
    TerminalHostView(SSHTerminalView *terminalView, QQmlEngine *engine, QQuickItem *parent = nullptr);
    ~TerminalHostView() override;

    SSHTerminalView *terminalView() const { return m_terminalView; }
    double bottomInset() const { return m_bottomInset; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    // The drawn bar, while shown.
    QQuickItem *accessoryBarItem() const;

    // The on-screen keyboard's rectangle in window coordinates; an empty one
    // means the keyboard is hidden.
    void keyboardFrameDidChange(const QRectF &keyboardInWindow);
    // Following the input method's keyboard starts with the host view and
    // ends at teardown.
    void removeKeyboardObservers();

Q_SIGNALS:
    void bottomInsetChanged();
    void backgroundColorChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;

private:
    void installKeyboardObservers();
    // Shows the terminal's current bar, making the drawn bar on first use.
    void attachAccessoryBar();
    void createAccessoryBarItem(TerminalAccessoryBar *bar);
    bool showsAccessoryBar() const;
    // Lays the terminal and the bar out for the current keyboard and bar,
    // keeping the terminal's top row (or the live end) in view.
    void relayout();

    QPointer<SSHTerminalView> m_terminalView;
    QPointer<QQmlEngine> m_engine;
    std::unique_ptr<QQuickItem> m_accessoryBarItem;
    QMetaObject::Connection m_keyboardObserver;
    QRectF m_keyboardInWindow;
    double m_bottomInset = 0;
    QColor m_backgroundColor = Qt::black;
};
