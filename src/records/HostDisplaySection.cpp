/*
 * Splits hosts into the sections of the host list. organized sorts once by host order and hands
 * out favourites, named groups and ungrouped hosts, so every section keeps that order. recent
 * separates connected hosts from never-connected ones. Where the split would give only one plain
 * list, both give a single "Hosts" section instead, and no hosts give no sections.
 */
#include "records/HostDisplaySection.h"

#include "common/StringExtensions.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

HostDisplaySection allHostsSection(const QList<Host> &hosts)
{
    return {u"hosts"_s, u"Hosts"_s, hosts};
}

} // namespace

QList<HostDisplaySection> HostDisplaySection::organized(const QList<Host> &hosts)
{
    QList<Host> sorted = hosts;
    Host::sortByHostOrder(sorted);

    QList<Host> favorites;
    QList<Host> ungrouped;
    QStringList groupNames;
    QHash<QString, QList<Host>> groups;
    for (const Host &host : std::as_const(sorted)) {
        // A favourite is listed only under Favorites, even when it has a group.
        if (host.favorite) {
            favorites.append(host);
        } else if (host.group) {
            // Each group name is recorded once, at its first host; names differing in case make
            // separate sections.
            if (!groups.contains(*host.group))
                groupNames.append(*host.group);
            // Hosts are appended in host order, so each group stays sorted.
            groups[*host.group].append(host);
        } else {
            ungrouped.append(host);
        }
    }
    // The groups come after Favorites in locale-aware, case-insensitive name order, not in host
    // order.
    sortStringsLocalizedCaseInsensitive(groupNames);

    QList<HostDisplaySection> sections;
    if (!favorites.isEmpty())
        sections.append({u"favorites"_s, u"Favorites"_s, favorites});
    for (const QString &name : std::as_const(groupNames))
        sections.append({u"group:"_s + name, name, groups.value(name)});
    if (!ungrouped.isEmpty()) {
        // With no favourites and no groups, for example three ungrouped hosts, the list shows one
        // "Hosts" section rather than "Ungrouped".
        if (sections.isEmpty())
            sections.append(allHostsSection(ungrouped));
        else
            sections.append({u"ungrouped"_s, u"Ungrouped"_s, ungrouped});
    }
    return sections;
}

QList<HostDisplaySection> HostDisplaySection::recent(const QList<Host> &hosts)
{
    QList<Host> connected;
    QList<Host> neverConnected;
    // The split depends only on whether a last connection date is present.
    for (const Host &host : hosts)
        (host.lastConnectedAt ? connected : neverConnected).append(host);
    Host::sortByRecentOrder(connected);
    Host::sortByHostOrder(neverConnected);

    QList<HostDisplaySection> sections;
    // Without any connected host there is no Recent section; the remaining hosts fall under a
    // plain "Hosts" section.
    if (connected.isEmpty()) {
        if (!neverConnected.isEmpty())
            sections.append(allHostsSection(neverConnected));
        return sections;
    }
    sections.append({u"recent"_s, u"Recent"_s, connected});
    if (!neverConnected.isEmpty())
        sections.append({u"never-connected"_s, u"Never Connected"_s, neverConnected});
    return sections;
}
