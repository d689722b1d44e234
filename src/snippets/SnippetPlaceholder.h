#pragma once

#include <QHash>
#include <QString>

// One distinct placeholder of a snippet's command text, known by its name.
struct SnippetPlaceholder
{
    QString name;

    friend bool operator==(const SnippetPlaceholder &, const SnippetPlaceholder &) = default;
};

inline size_t qHash(const SnippetPlaceholder &placeholder, size_t seed = 0)
{
    return qHash(placeholder.name, seed);
}
