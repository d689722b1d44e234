/*
 * Hosts one terminal view in a QML item. The first render() builds the SSHTerminalView and its
 * TerminalHostView child, wires the controller and activates the view; later renders only push new
 * settings and callbacks into that same view. The host view's size follows the item's geometry,
 * and the destructor stops the terminal.
 */
#include "terminal/TerminalContainer.h"

#include "records/TerminalSettings.h"
#include "terminal/TerminalController.h"
#include "terminal/TerminalHostView.h"

#include <QQmlEngine>

TerminalContainer::TerminalContainer(QQuickItem *parent)
    : QQuickItem(parent)
{
}

TerminalContainer::~TerminalContainer()
{
    // Nothing was rendered, so there is no terminal to stop.
    if (!m_hostView)
        return;
    // The observers go before the host view does.
    m_hostView->removeKeyboardObservers();
    m_hostView->terminalView()->stop();
}

SSHTerminalView *TerminalContainer::terminalView() const
{
    return m_hostView ? m_hostView->terminalView() : nullptr;
}

void TerminalContainer::render(const Configuration &configuration)
{
    // The QPointer reads null before the first render, and also after the host view was destroyed,
    // in which case a new terminal is built.
    if (m_hostView)
        update(configuration);
    else
        create(configuration);
}

void TerminalContainer::create(const Configuration &configuration)
{
    auto *terminal = new SSHTerminalView(configuration.host, configuration.jumpHost, configuration.sessionOverride,
                                         configuration.theme, configuration.fontSize, configuration.scrollbackLines,
                                         configuration.accessoryKeys, m_dependencies);
    terminal->setObjectName(QStringLiteral("terminalView"));
    terminal->setCallbacks(configuration.callbacks);
    m_hostView = new TerminalHostView(terminal, qmlEngine(this), this);
    // Sized to the container now, since geometryChange() only tracks later changes.
    m_hostView->setSize(size());
    m_hostView->setBackgroundColor(configuration.theme.terminalBackground.color());
    if (configuration.controller)
        configuration.controller->setView(terminal);
    // Activation comes last, after the callbacks and the controller are in place.
    terminal->activate();
    Q_EMIT hostViewChanged();
}

void TerminalContainer::update(const Configuration &configuration)
{
    SSHTerminalView *terminal = m_hostView->terminalView();
    // The terminal always calls into the screen's latest callbacks.
    terminal->setCallbacks(configuration.callbacks);
    terminal->applyFontSize(configuration.fontSize);
    terminal->setScrollbackLines(TerminalSettings::validatedScrollbackLines(configuration.scrollbackLines));
    terminal->setAccessoryKeys(configuration.accessoryKeys);
    terminal->applyTheme(configuration.theme);
    m_hostView->setBackgroundColor(configuration.theme.terminalBackground.color());
    if (configuration.controller)
        configuration.controller->setView(terminal);
}

void TerminalContainer::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    // The base class runs first; then the host view is stretched to the new size.
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_hostView)
        m_hostView->setSize(newGeometry.size());
}
