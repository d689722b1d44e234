/*
 * Builds test snippets with fixed ids and a fixed creation date, and reads back the names of a
 * list of snippets.
 */
#include "support/terminal/SnippetFixtures.h"

#include "common/ReferenceDate.h"

QUuid testSnippetId(uint n)
{
    // Only the first field and the last byte are set, so ids differ by n alone.
    return QUuid(n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB);
}

Snippet testSnippet(uint idNumber, const QString &name, const QString &command, const SnippetTraits &traits)
{
    // The date is the reference epoch, so a snippet does not depend on when the test runs.
    return Snippet(testSnippetId(idNumber), name, Snippet::defaultSymbol, command, traits.folder, traits.tags,
                   traits.hostIDs, traits.requiresConfirmation, traits.runOnConnect, ReferenceDate::epoch());
}

QStringList snippetNames(const QList<Snippet> &snippets)
{
    QStringList names;
    for (const Snippet &snippet : snippets)
        names.append(snippet.name);
    return names;
}
