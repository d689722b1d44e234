#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

// Whether the person is working the app from the keyboard: each key press
// says so, each press of a mouse button, a finger or a pen says not. A
// screen opened by keys (Return on a button, a shortcut, a menu entry
// chosen by arrows) shows at once where the keyboard is, with its ring; one
// opened by a click or a tap does not. One for the whole app, following
// the presses of every window from the app's start, before any item has
// seen them.
class OttavInputSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    /// The last press came from the keyboard; false before any press.
    Q_PROPERTY(bool fromKeyboard READ isFromKeyboard NOTIFY fromKeyboardChanged)

public:
    static OttavInputSource *instance();
    // The app's one, which no engine owns.
    static OttavInputSource *create(QQmlEngine *, QJSEngine *engine);

    bool isFromKeyboard() const { return m_fromKeyboard; }

Q_SIGNALS:
    void fromKeyboardChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit OttavInputSource(QObject *parent);

    void setFromKeyboard(bool fromKeyboard);

    bool m_fromKeyboard = false;
};
