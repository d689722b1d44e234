/*
 * Forwards focus and search calls to the held terminal view, doing nothing while none is held.
 */
#include "terminal/TerminalController.h"

TerminalController::TerminalController(QObject *parent)
    : QObject(parent)
{
}

void TerminalController::setView(SSHTerminalView *view)
{
    if (view == m_view)
        return;
    // The view's destruction emits viewChanged as the QPointer turns null; a replaced view's link
    // is cut so its destruction stays silent.
    if (m_view)
        disconnect(m_view, &QObject::destroyed, this, &TerminalController::viewChanged);
    m_view = view;
    if (view)
        connect(view, &QObject::destroyed, this, &TerminalController::viewChanged);
    Q_EMIT viewChanged();
}

void TerminalController::focus()
{
    if (m_view)
        m_view->focusIfInWindow();
}

void TerminalController::resignFocus()
{
    if (m_view)
        m_view->resignFocus();
}

void TerminalController::clearSearch()
{
    if (m_view)
        m_view->clearSearch();
}
