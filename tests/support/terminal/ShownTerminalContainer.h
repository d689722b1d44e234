#pragma once

#include "terminal/TerminalConnection.h"
#include "terminal/TerminalContainer.h"

#include <QQuickWindow>
#include <QSize>

// A terminal container filling an offscreen window that is shown; the
// terminal it makes connects through the given connections.
struct ShownTerminalContainer
{
    ShownTerminalContainer(QSize size, TerminalConnection::Factory connections);

    QQuickWindow window;
    // Owned by the window's content item.
    TerminalContainer *container = nullptr;
    bool exposed = false;
};
