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
// accessory key bar. Where an on-screen keyboard comes and goes with the
// focus (a phone, a tablet), the bar rides on it while the terminal has
// keyboard focus. Where none does (a desktop), the bar stays whatever has
// the focus, so that clicking elsewhere, opening a menu or another window
// never resizes the terminal; there it shows only while the terminal keeps
// minimumRowsBesideBar rows beside it, so that a short window gives the
// terminal the rows first. The terminal keeps its scroll position across
// these changes. Paints the terminal's background colour behind everything.
class TerminalHostView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by a TerminalContainer")

    Q_PROPERTY(SSHTerminalView *terminalView READ terminalView CONSTANT)
    // How far the terminal's bottom edge is lifted above the host's.
    Q_PROPERTY(double bottomInset READ bottomInset NOTIFY bottomInsetChanged)
    // The least height at which a desktop's terminal shows its bar: the bar
    // and minimumRowsBesideBar rows. What else shares a short window with
    // the terminal gives way before the bar does.
    Q_PROPERTY(double heightWithBar READ heightWithBar NOTIFY heightWithBarChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)

public:
    // The rows a desktop's terminal keeps before the bar is shown beside it.
    static constexpr int minimumRowsBesideBar = 12;

    // Takes the terminal view as its child. With an engine, the terminal's
    // accessory bar is drawn by TerminalAccessoryBarView.qml; without one
    // (headless tests) no bar is shown.
    TerminalHostView(SSHTerminalView *terminalView, QQmlEngine *engine, QQuickItem *parent = nullptr);
    ~TerminalHostView() override;

    SSHTerminalView *terminalView() const { return m_terminalView; }
    double bottomInset() const { return m_bottomInset; }
    double heightWithBar() const;
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    // The drawn bar, while shown.
    QQuickItem *accessoryBarItem() const;

    // The on-screen keyboard's rectangle in window coordinates; an empty one
    // means the keyboard is hidden. A keyboard once shown marks this device
    // as one whose keyboard comes and goes.
    void keyboardFrameDidChange(const QRectF &keyboardInWindow);
    // Following the input method's keyboard starts with the host view and
    // ends at teardown.
    void removeKeyboardObservers();

Q_SIGNALS:
    void bottomInsetChanged();
    void heightWithBarChanged();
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
    bool m_keyboardComesAndGoes;
    double m_bottomInset = 0;
    QColor m_backgroundColor = Qt::black;
};
