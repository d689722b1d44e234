#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

class QEvent;

// Sees a text field's events (a TextField's or a TextArea's) before the
// field does: the base of the guards that keep what comes into a field
// within the field's rules.
class TextFieldGuard : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

    /// The text field; its events pass through this first.
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)

public:
    explicit TextFieldGuard(QObject *parent = nullptr);

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);

Q_SIGNALS:
    void targetChanged();

protected:
    // An event on its way to the target; true keeps it from the target.
    virtual bool guard(QEvent *event);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<QQuickItem> m_target;
};
