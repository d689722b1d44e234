#pragma once

#include "design/TextInsertion.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringView>
#include <QtQmlIntegration/qqmlintegration.h>

class QEvent;

// Keeps a key text field (a TextArea) within the bound of every private-key
// text, maximumPrivateKeyTextSize bytes of UTF-8, as the Paste button and
// the file picker are. Whatever would take the field past it is refused
// before the field sees it, so the field never lays out megabytes: typed
// keys, pastes by keyboard (the clipboard) or by the middle button (the
// selection), input-method text and drops. Each refusal emits `refused`;
// the field keeps its text. Text set from code is not looked at.
class PrivateKeyTextLimit : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    /// The text field; its events pass through this first.
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)

public:
    explicit PrivateKeyTextLimit(QObject *parent = nullptr);

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);

    // Whether the field, holding `text` with `selected` selected, can take
    // `inserted` in place of the selection.
    static bool fits(QStringView text, QStringView selected, QStringView inserted);

Q_SIGNALS:
    void targetChanged();
    void refused();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isRefused(const TextInsertion &insertion) const;

    QPointer<QQuickItem> m_target;
};
