#pragma once

#include "design/TextFieldGuard.h"
#include "design/TextInsertion.h"

#include <QStringView>
#include <QtQmlIntegration/qqmlintegration.h>

// Keeps a key text field (a TextArea) within the bound of every private-key
// text, maximumPrivateKeyTextSize bytes of UTF-8, as the Paste button and
// the file picker are. Whatever would take the field past it is refused
// before the field sees it, so the field never lays out megabytes: typed
// keys, pastes by keyboard (the clipboard) or by the middle button (the
// selection), input-method text and drops. Each refusal emits `refused`;
// the field keeps its text. Text set from code is not looked at.
class PrivateKeyTextLimit : public TextFieldGuard
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PrivateKeyTextLimit(QObject *parent = nullptr);

    // Whether the field, holding `text` with `selected` selected, can take
    // `inserted` in place of the selection.
    static bool fits(QStringView text, QStringView selected, QStringView inserted);

Q_SIGNALS:
    void refused();

protected:
    bool guard(QEvent *event) override;

private:
    bool isRefused(const TextInsertion &insertion) const;
};
