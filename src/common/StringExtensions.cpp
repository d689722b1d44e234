/*
 * Builds the shared text helpers on TextFolding's trimming, folding and collation, so that tags,
 * searches and shortened labels share one idea of white space and case. Each function stands alone
 * and keeps no state.
 */
#include "common/StringExtensions.h"

#include "common/TextFolding.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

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
    // Runs one past the end so that a token reaching the end of the text is still appended: "  ab
    // c" gives "ab" and "c".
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
    std::stable_sort(strings.begin(), strings.end(), [](const QString &a, const QString &b) {
        return TextFolding::compareLocalizedCaseInsensitive(a, b) < 0;
    });
}

QStringList normalizedTags(const QStringList &tags)
{
    QStringList result;
    // Keyed by the folded text, so " SSH" followed by "ssh" keeps only "SSH".
    QSet<QString> seen;
    for (const QString &tag : tags) {
        const QString trimmed = TextFolding::trimmed(tag);
        if (trimmed.isEmpty())
            continue;
        const QString folded = TextFolding::folded(trimmed);
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        result.append(trimmed);
    }
    return result;
}

QStringList parseCommaSeparatedTags(const QString &text)
{
    // Empty pieces, such as the one between the commas of "a,,b", are dropped by normalizedTags.
    return normalizedTags(text.split(u','));
}

QString trimmedSpacesAndTabs(QStringView text)
{
    // Line feeds and carriage returns are Other_Control, not Separator_Space, so they stay.
    const auto isSpaceOrTab = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

bool isControlCharacter(QChar character)
{
    return character.category() == QChar::Other_Control;
}

bool isKeyControl(QChar character)
{
    return isControlCharacter(character) && character != u'\t' && character != u'\n' && character != u'\r';
}

bool breaksSingleLine(QChar character)
{
    return isControlCharacter(character) || character == QChar(0x2028) || character == QChar(0x2029);
}

QString curlyQuoted(const QString &text)
{
    return u"\u201C"_s + text + u"\u201D"_s;
}

QString shortenedForDisplay(QStringView text, qsizetype maxLength)
{
    if (text.size() <= maxLength)
        return text.toString();
    // One place is left for the ellipsis: with maxLength 5, "abcdefg" becomes "abcd…". A high
    // surrogate that would end the cut goes with its low half.
    qsizetype cut = std::max<qsizetype>(maxLength - 1, 0);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.first(cut).toString() + u"\u2026"_s;
}

QString shortenedAtWordForDisplay(QStringView text, qsizetype maxLength)
{
    if (text.size() <= maxLength)
        return text.toString();
    // The space that ends the kept words; "…" takes the bound's last place.
    const qsizetype space = text.first(maxLength).lastIndexOf(u' ');
    // Also taken when there is no space (-1). With maxLength 10, "hello world again" keeps
    // "hello", because its space at 5 reaches half the bound.
    if (space < maxLength / 2)
        return shortenedForDisplay(text, maxLength);
    // trimmed() also drops any spaces before the chosen one, so a double space leaves no blank
    // before the ellipsis.
    return text.first(space).trimmed().toString() + u"\u2026"_s;
}

QByteArray utf8Prefix(QByteArray utf8, qsizetype maxBytes)
{
    if (utf8.size() <= maxBytes)
        return utf8;
    // Back to the first byte of the character that does not fit.
    qsizetype end = std::max<qsizetype>(maxBytes, 0);
    // Continuation bytes have the form 10xxxxxx. For "aé" (61 C3 A9) with maxBytes 2, the byte at
    // 2 is a continuation byte, so only "a" is kept.
    while (end > 0 && (uchar(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    utf8.truncate(end);
    return utf8;
}
