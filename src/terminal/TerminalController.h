#pragma once

#include "terminal/SSHTerminalView.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

// The terminal screen's handle on its terminal view: held by the screen for
// its whole life, filled in by the TerminalContainer, and empty before the
// view exists and after it is gone. Every call does nothing without a view.
class TerminalController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SSHTerminalView *view READ view NOTIFY viewChanged)

public:
    explicit TerminalController(QObject *parent = nullptr);

    SSHTerminalView *view() const { return m_view; }
    void setView(SSHTerminalView *view);

    // Keyboard focus for the terminal, when it is shown and lacks it.
    Q_INVOKABLE void focus();
    Q_INVOKABLE void resignFocus();
    // Removes the search highlight and forgets the view's search state.
    Q_INVOKABLE void clearSearch();

Q_SIGNALS:
    void viewChanged();

private:
    QPointer<SSHTerminalView> m_view;
};
