/*
 * Small QString helpers: an optional text trimmed through TextFolding, splitting at white space
 * into search words, and a stable, locale-aware, case-insensitive sort.
 */
#include "model/StringExtensions.h"

#include "model/TextFolding.h"

#include <algorithm>

std::optional<QString> trimmedNonEmpty(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString result = TextFolding::trimmed(*text);
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

QStringList searchTokens(const QString &text)
{
    QStringList tokens;
    qsizetype start = -1;
    // Runs one step past the end, so the last word is closed at that step. For example, "  ab c"
    // gives "ab" and "c", and all-space text gives no words.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // Every Unicode white-space character lies in the BMP, so a UTF-16
        // unit test is enough; surrogates are never white space.
        const bool atBreak = i == text.size() || text.at(i).isSpace();
        if (atBreak && start >= 0) {
            tokens.append(text.mid(start, i - start));
            start = -1;
        } else if (!atBreak && start < 0) {
            start = i;
        }
    }
    return tokens;
}

void sortStringsLocalizedCaseInsensitive(QStringList &strings)
{
    // stable_sort keeps strings that compare equal, such as "a" and "A", in their incoming order.
    std::stable_sort(strings.begin(), strings.end(), [](const QString &a, const QString &b) {
        return TextFolding::compareLocalizedCaseInsensitive(a, b) < 0;
    });
}
