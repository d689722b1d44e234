#pragma once

#include "records/Host.h"

#include <QList>
#include <QString>

// One section of the host list: its stable identity, its header text and its
// hosts in display order (never empty).
struct HostDisplaySection
{
    QString id;
    QString title;
    QList<Host> hosts;

    // Favourites, then one section per group (groups by exact name, sorted by
    // the locale's case-insensitive order), then the ungrouped hosts; a single
    // "Hosts" section when nothing else would be shown.
    static QList<HostDisplaySection> organized(const QList<Host> &hosts);
    // The connected hosts, most recent first, then the never-connected ones;
    // a single "Hosts" section when no host was ever connected.
    static QList<HostDisplaySection> recent(const QList<Host> &hosts);

    friend bool operator==(const HostDisplaySection &, const HostDisplaySection &) = default;
};
