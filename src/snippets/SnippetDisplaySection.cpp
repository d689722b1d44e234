/*
 * Groups the matching snippets into sections in one pass over the list, then orders the folder
 * sections by title and puts the unfiled snippets last.
 */
#include "snippets/SnippetDisplaySection.h"

#include "common/TextFolding.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QList<SnippetDisplaySection> SnippetDisplaySection::sections(const QList<Snippet> &snippets, const QString &query)
{
    QList<SnippetDisplaySection> folders;
    QList<Snippet> unfiled;
    for (const Snippet &snippet : snippets) {
        if (!snippet.matches(query))
            continue;
        if (!snippet.folder) {
            unfiled.append(snippet);
            continue;
        }
        // Folding the key makes "Ops" and "ops" one section; the title stays the first spelling
        // met.
        const QString id = u"folder:"_s + TextFolding::folded(*snippet.folder);
        // A linear search over the sections so far; new sections go at the end, which the stable
        // sort relies on to keep first appearance on ties.
        auto group = std::ranges::find(folders, id, &SnippetDisplaySection::id);
        if (group == folders.end())
            group = folders.insert(folders.end(), SnippetDisplaySection{id, *snippet.folder, {}});
        group->snippets.append(snippet);
    }
    std::ranges::stable_sort(folders, [](const SnippetDisplaySection &a, const SnippetDisplaySection &b) {
        return TextFolding::compareLocalizedCaseInsensitive(a.title, b.title) < 0;
    });
    if (!unfiled.isEmpty()) {
        folders.append(folders.isEmpty() ? SnippetDisplaySection{u"snippets"_s, u"Snippets"_s, unfiled}
                                         : SnippetDisplaySection{u"ungrouped"_s, u"Ungrouped"_s, unfiled});
    }
    return folders;
}
