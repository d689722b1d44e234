#pragma once

#include <QByteArray>
#include <QPoint>
#include <QQmlApplicationEngine>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class QQuickItem;
class QQuickWindow;

// A window made from a test's own QML (an ApplicationWindow importing
// Ottavel), shown on the test's platform and pressed the way a person
// would: by mouse, by a finger on a touch screen, or by drags of either.
class InlineQmlWindow
{
public:
    InlineQmlWindow();
    ~InlineQmlWindow();

    // Replaces any earlier window; null (with a test failure) when the QML
    // made no active window.
    QQuickWindow *show(const QByteArray &qml, QSize size, const QVariantMap &initialProperties = {});
    QQuickWindow *window() const { return m_window; }

    // The first visible item of that name, once there is one; null (with a
    // test failure) otherwise.
    QQuickItem *shown(const QString &name) const;

    bool rendered();
    // Presses fail the test, and press nothing, when the target is null or
    // goes away before the press.
    void click(QQuickItem *target);
    void tap(QQuickItem *target);
    // A press at the target's centre that moves by `by` in steps, then lets
    // go: by the mouse, or by a finger when `touch`.
    void drag(QQuickItem *target, QPoint by, bool touch = false);
    // Presses the keys of `text` one after another.
    void type(const char *text);

private:
    // Where the target's centre is once a frame is drawn; none (with a test
    // failure) when there is no target by then.
    std::optional<QPoint> centreOnceDrawn(QQuickItem *target);

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};
