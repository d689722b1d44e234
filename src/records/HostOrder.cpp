// The host order, the recent order, the host search and the jump-host
// choices: the rules behind the host list and the host editor's picker.

#include "records/Host.h"

#include "common/StringExtensions.h"
#include "common/TextFolding.h"
#include "common/UuidText.h"

#include <algorithm>

// Host order: favourites first, then name, hostname and username by the locale's case-insensitive
// comparison, then port, then the id text as the last tie-breaker.
bool Host::sortsBefore(const Host &a, const Host &b)
{
    // Only one of the two is a favourite here, and returning a.favorite puts that one first.
    if (a.favorite != b.favorite)
        return a.favorite;
    // The pointer-to-member loop tries the three fields in turn, and the first field that differs
    // decides the order.
    for (const auto field : {&Host::name, &Host::hostname, &Host::username}) {
        const int order = TextFolding::compareLocalizedCaseInsensitive(a.*field, b.*field);
        if (order != 0)
            return order < 0;
    }
    if (a.port != b.port)
        return a.port < b.port;
    // Plain code-unit order of the upper-case text, not the locale's order.
    return UuidText::toString(a.id) < UuidText::toString(b.id);
}

// Recent order: two connected hosts with different times go latest first, and a connected host
// goes before a never-connected one. Two never-connected hosts, or two with the same time, fall
// back to the host order.
bool Host::recentSortsBefore(const Host &a, const Host &b)
{
    if (a.lastConnectedAt && b.lastConnectedAt && *a.lastConnectedAt != *b.lastConnectedAt)
        return *a.lastConnectedAt > *b.lastConnectedAt;
    if (a.lastConnectedAt.has_value() != b.lastConnectedAt.has_value())
        return a.lastConnectedAt.has_value();
    return sortsBefore(a, b);
}

void Host::sortByHostOrder(QList<Host> &hosts)
{
    std::stable_sort(hosts.begin(), hosts.end(), sortsBefore);
}

void Host::sortByRecentOrder(QList<Host> &hosts)
{
    std::stable_sort(hosts.begin(), hosts.end(), recentSortsBefore);
}

// Every token must appear in at least one field, with fields and tokens folded the same way. The
// port is its decimal text, so "22" matches port 22 and also port 2222. Each tag is a field of its
// own, and an empty search matches every host.
bool Host::matchesSearch(const Host &host, const QString &searchText)
{
    const QStringList tokens = searchTokens(searchText);
    if (tokens.isEmpty())
        return true;
    QStringList searchable{host.name, host.hostname, host.username, QString::number(host.port), host.groupText()};
    searchable.append(host.tags);
    for (QString &text : searchable)
        text = TextFolding::folded(text);
    return std::ranges::all_of(tokens, [&](const QString &token) {
        const QString folded = TextFolding::folded(token);
        return std::ranges::any_of(searchable, [&](const QString &text) { return text.contains(folded); });
    });
}

// Leaves out the edited host and every host that has its own jump host. With no edited host, the
// id check is true for every host, since a value never equals an empty optional.
QList<Host> Host::jumpHostCandidates(const QList<Host> &savedHosts, const std::optional<QUuid> &editedHostID)
{
    QList<Host> candidates;
    for (const Host &host : savedHosts) {
        if (host.id != editedHostID && !host.jumpHostID)
            candidates.append(host);
    }
    sortByHostOrder(candidates);
    return candidates;
}
