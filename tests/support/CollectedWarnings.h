#pragma once

#include <QStringList>
#include <QtGlobal>

// Every warning Qt logs while this object lives, also echoed to stderr; the
// handler that was installed before comes back afterwards. One at a time.
class CollectedWarnings
{
public:
    CollectedWarnings();
    ~CollectedWarnings();
    CollectedWarnings(const CollectedWarnings &) = delete;
    CollectedWarnings &operator=(const CollectedWarnings &) = delete;

    QStringList all() const;
    // The warnings that mention any of the given texts.
    QStringList mentioning(const QStringList &texts) const;
    // The warnings and errors of QML: a .qml file's TypeError or binding
    // loop, a component that did not load.
    QStringList fromQml() const;

private:
    QtMessageHandler m_previous;
};
