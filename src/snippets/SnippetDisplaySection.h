#pragma once

#include "snippets/Snippet.h"

#include <QList>
#include <QString>

// One section of a snippet list: the snippets of one folder, or those
// without a folder. Sections never sort snippets; they keep list order.
struct SnippetDisplaySection
{
    // "folder:" and the folded folder name, "snippets" or "ungrouped".
    QString id;
    QString title;
    QList<Snippet> snippets;

    // The snippets matching the query, grouped by folded folder name: folder
    // sections by title in the locale's order (ties keep first appearance),
    // titled by the first spelling met; then the snippets without a folder,
    // as "Snippets" when there is no folder section and "Ungrouped"
    // otherwise. No sections when nothing matches.
    static QList<SnippetDisplaySection> sections(const QList<Snippet> &snippets, const QString &query);

    friend bool operator==(const SnippetDisplaySection &, const SnippetDisplaySection &) = default;
};
