#pragma once

#include "snippets/Snippet.h"

#include <QList>
#include <QString>
#include <QStringList>

// Ranks snippet names by how much they sound like a spoken or typed phrase:
// exact, containment, prefix, shared-word and edit-distance measures on
// lower-case words without diacritics or punctuation. Pure functions.
//
// Characters are user-perceived characters (grapheme clusters), compared
// after canonical composition.
namespace SnippetMatcher {

struct Match
{
    Snippet snippet;
    // Similarity to the phrase, 0 to 1.
    double score = 0;
};

// Lower-cased, diacritics removed, every character that is not a letter,
// mark, digit, space or tab made a space, and the words joined by single
// spaces.
QString normalize(const QString &text);
// The words of a normalised text: pieces of two or more characters, and
// one-character pieces that are numeric. Order and repeats kept.
QStringList tokens(const QString &normalized);
// The grapheme clusters of a text, each in canonical composition.
QStringList characters(const QString &text);
// Levenshtein distance with unit costs.
int editDistance(const QStringList &a, const QStringList &b);
// The score of a normalised name against the normalised phrase and its words.
double score(const QString &phrase, const QStringList &phraseWords, const QString &name);
// The snippets scoring at least `threshold`, best first; equal scores keep
// list order. No matches for a phrase that normalises to nothing.
QList<Match> matches(const QString &phrase, const QList<Snippet> &snippets, double threshold);

} // namespace SnippetMatcher
