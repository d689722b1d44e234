/*
 * Scores snippet names against a phrase. Both go through normalize, which folds case and
 * diacritics, blanks every character isKept rejects, and rejoins the words with single spaces.
 * score then takes the highest of several measures: an exact hit, a containment or prefix hit, a
 * shared-word measure over tokens, and an edit-distance measure over grapheme clusters, capped at
 * 1. matches normalises the phrase once, scores each snippet's name, and keeps those at or above
 * the threshold, best first.
 */
#include "snippets/SnippetMatcher.h"

#include "common/StringExtensions.h"
#include "common/TextFolding.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace SnippetMatcher {

namespace {

constexpr double exactScore = 1.0;
constexpr double containmentScore = 0.85;
constexpr double prefixScore = 0.9;
constexpr double wordWeight = 0.5;
constexpr double editWeight = 0.8;

// Judges a grapheme cluster by its first code point's category. Letters, marks, numbers and space
// separators stay, as does a tab; punctuation, symbols and controls become spaces in normalize.
bool isKept(const QString &character)
{
    const char32_t first = character.toUcs4().value(0);
    switch (QChar::category(first)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Separator_Space:
        return true;
    default:
        return first == U'\t';
    }
}

bool isNumeric(const QString &character)
{
    const char32_t first = character.toUcs4().value(0);
    const QChar::Category category = QChar::category(first);
    return category == QChar::Number_DecimalDigit || category == QChar::Number_Letter
        || category == QChar::Number_Other;
}

} // namespace

// Splits at grapheme boundaries, so a base letter with its combining marks stays one entry. The
// loop ends when toNextBoundary returns -1 past the end of the text.
QStringList characters(const QString &text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        result.append(text.mid(start, end - start).normalized(QString::NormalizationForm_C));
        start = end;
    }
    return result;
}

QString normalize(const QString &text)
{
    // Folding lower-cases (case folding) and drops diacritics in one step.
    QString spaced;
    for (const QString &character : characters(TextFolding::folded(text.toLower())))
        spaced += isKept(character) ? character : QStringLiteral(" ");
    // Rejoining the pieces from searchTokens with one space gives the single-space form that score
    // compares with equality, contains and startsWith.
    return searchTokens(spaced).join(u' ');
}

QStringList tokens(const QString &normalized)
{
    QStringList words;
    for (const QString &piece : searchTokens(normalized)) {
        const QStringList pieceCharacters = characters(piece);
        // Single-character pieces are dropped unless numeric. In "restart 2" the "2" is kept as a
        // word, while the "a" in "a backup" is not.
        if (pieceCharacters.size() >= 2 || (pieceCharacters.size() == 1 && isNumeric(pieceCharacters.first())))
            words.append(piece);
    }
    return words;
}

// Two-row dynamic programme that compares clusters as strings, so memory is two rows of b.size()+1
// entries. For example, "kitten" against "sitting" gives 3.
int editDistance(const QStringList &a, const QStringList &b)
{
    if (a.isEmpty())
        return int(b.size());
    if (b.isEmpty())
        return int(a.size());
    QList<int> previous(b.size() + 1);
    QList<int> current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        // After the swap, previous holds the row just filled, which is why the result is read from
        // previous after the loop.
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// Example: phrase "deploy" against name "deploy app". The prefix rule gives 0.9, words give
// 0.5*1/2+0.5*1/2 = 0.5, and edit gives (1-4/10)*0.8 = 0.48, so the score is 0.9.
double score(const QString &phrase, const QStringList &phraseWords, const QString &name)
{
    if (name.isEmpty())
        return 0;
    if (phrase == name)
        return exactScore;
    // Containment counts in both directions, so a short name inside a longer phrase also scores
    // 0.85.
    double base = (name.contains(phrase) || phrase.contains(name)) ? containmentScore : 0;
    // Checked after containment so that a prefix hit, which is also a containment, raises the base
    // to 0.9.
    if (name.startsWith(phrase) || phrase.startsWith(name))
        base = prefixScore;
    const QStringList nameWords = tokens(name);
    if (!phraseWords.isEmpty() && !nameWords.isEmpty()) {
        const QSet<QString> a(phraseWords.begin(), phraseWords.end());
        const QSet<QString> b(nameWords.begin(), nameWords.end());
        // Copies are intersected and united because intersect and unite change the set they are
        // called on.
        const double shared = double(QSet<QString>(a).intersect(b).size());
        const double all = double(QSet<QString>(a).unite(b).size());
        // Half Jaccard overlap, half the share of the name's distinct words the phrase covers. For
        // "restart web server" against "web server" that is 0.5*2/3+0.5*2/2 ≈ 0.83.
        base = std::max(base, wordWeight * shared / all + wordWeight * shared / double(b.size()));
    }
    const QStringList phraseCharacters = characters(phrase);
    const QStringList nameCharacters = characters(name);
    const double longest = double(std::max(phraseCharacters.size(), nameCharacters.size()));
    // The edit measure peaks at 0.8, below the prefix score. longest is at least 1 because name is
    // non-empty here, so the division is defined.
    const double edit = (1.0 - editDistance(phraseCharacters, nameCharacters) / longest) * editWeight;
    return std::min(std::max(base, edit), exactScore);
}

QList<Match> matches(const QString &phrase, const QList<Snippet> &snippets, double threshold)
{
    const QString normalizedPhrase = normalize(phrase);
    // A phrase made only of punctuation or symbols normalises to empty and yields no matches.
    if (normalizedPhrase.isEmpty())
        return {};
    const QStringList phraseWords = tokens(normalizedPhrase);
    QList<Match> result;
    for (const Snippet &snippet : snippets) {
        // Names are normalised per snippet; a name that normalises to empty scores 0.
        const double value = score(normalizedPhrase, phraseWords, normalize(snippet.name));
        if (value >= threshold)
            result.append(Match{snippet, value});
    }
    // stable_sort keeps list order among equal scores.
    std::ranges::stable_sort(result, std::greater{}, &Match::score);
    return result;
}

} // namespace SnippetMatcher
