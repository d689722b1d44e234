/*
 * Builds the note shown under the jump-host picker from three checks over the saved hosts: whether
 * the chosen jump host has a jump host of its own, whether other hosts are left out of the picker,
 * and whether hosts that go through the edited one would form chains. forChoice keeps at most one
 * of the first two, adds the third, and closes with a sentence whenever any applies; with none it
 * returns an empty string.
 */
#include "hosts/JumpHostNote.h"

#include "common/VisibleText.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The chosen host is saved but goes through a jump host itself (a chain from
// an import, the cloud or an older save).
std::optional<QString> chosenGoesOn(const QList<Host> &savedHosts, const std::optional<QUuid> &editedHostID,
                                    const std::optional<QUuid> &chosen)
{
    // Nothing chosen, or the edited host chosen as its own jump host, gives no refusal here; for a
    // new host editedHostID is empty, so any chosen id goes on to the lookup.
    if (!chosen || chosen == editedHostID)
        return std::nullopt;
    // Found by id; a chosen id that no saved host carries gives no sentence.
    const auto jumpHost = std::ranges::find(savedHosts, *chosen, &Host::id);
    if (jumpHost == savedHosts.cend() || !jumpHost->jumpHostID)
        return std::nullopt;
    return VisibleText::quoted(jumpHost->name)
        + u" goes through a jump host of its own, so it cannot be this host's jump host: choose a host that connects "
          u"directly, or None."_s;
}

// Hosts that go through the edited one would become chains.
std::optional<QString> dependentsWouldChain(const QList<Host> &savedHosts, const std::optional<QUuid> &editedHostID,
                                            const std::optional<QUuid> &chosen)
{
    // A new host has no hosts that go through it yet, and with no jump host chosen the edited host
    // starts no chain.
    if (!chosen || !editedHostID)
        return std::nullopt;
    QStringList names;
    for (const Host &host : savedHosts) {
        // A host that names itself as its own jump host is not counted as going through the edited
        // one.
        if (host.jumpHostID == editedHostID && host.id != *editedHostID)
            names.append(VisibleText::quoted(host.name));
    }
    if (names.isEmpty())
        return std::nullopt;
    // With dependents A, B and C, others is 2 and the text starts with A's quoted name and "and 2
    // other hosts go"; with A alone it is A's name and "goes".
    const qsizetype others = names.size() - 1;
    const QString who = others == 0 ? names.first() + u" goes"_s
        : others == 1               ? names.first() + u" and 1 other host go"_s
                                    : u"%1 and %2 other hosts go"_s.arg(names.first()).arg(others);
    return who + u" through this host, and will not connect while this host goes through a jump host."_s;
}

// Some other saved host is missing from the picker for having a jump host.
std::optional<QString> hostsLeftOut(const QList<Host> &savedHosts, const std::optional<QUuid> &editedHostID)
{
    // For a new host editedHostID is empty, so every saved host with a jump host counts; this
    // holds whether or not a jump host is chosen.
    const bool leftOut = std::ranges::any_of(
        savedHosts, [&](const Host &host) { return host.id != editedHostID && host.jumpHostID.has_value(); });
    if (!leftOut)
        return std::nullopt;
    return u"Hosts that go through a jump host of their own are not listed."_s;
}

} // namespace

QString JumpHostNote::forChoice(const QList<Host> &savedHosts, const std::optional<QUuid> &editedHostID,
                                const std::optional<QUuid> &chosen)
{
    QStringList sentences;
    // A refused choice already explains itself, so the left-out sentence is added only when the
    // choice is not refused.
    if (const auto refused = chosenGoesOn(savedHosts, editedHostID, chosen))
        sentences.append(*refused);
    else if (const auto leftOut = hostsLeftOut(savedHosts, editedHostID))
        sentences.append(*leftOut);
    if (const auto chained = dependentsWouldChain(savedHosts, editedHostID, chosen))
        sentences.append(*chained);
    // The closing sentence is added only after some other sentence, so an empty result means there
    // is nothing to say.
    if (!sentences.isEmpty())
        sentences.append(u"Ottavel connects through one jump host only."_s);
    return sentences.join(u' ');
}
