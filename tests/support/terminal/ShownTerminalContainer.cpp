/*
 * Parents the container to the window's content item, gives both the same size, shows the window,
 * and records whether QTest saw it exposed.
 */
#include "support/terminal/ShownTerminalContainer.h"

#include <QTest>

ShownTerminalContainer::ShownTerminalContainer(QSize size, TerminalConnection::Factory connections)
{
    window.resize(size);
    container = new TerminalContainer(window.contentItem());
    container->setSize(size);
    container->setDependencies({std::move(connections), nullptr});
    window.show();
    exposed = QTest::qWaitForWindowExposed(&window);
}
