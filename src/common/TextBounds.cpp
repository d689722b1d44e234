/*
 * Builds the English sentences that say why a record's text is refused. A text is checked for
 * single lines before its length, and callers take the first refusal of several fields with
 * first().
 */
#include "common/TextBounds.h"

#include "common/StringExtensions.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace TextBounds {

std::optional<QString> lengthRefusal(QStringView field, const QString &text, qsizetype bound)
{
    if (text.size() <= bound)
        return std::nullopt;
    // The English locale groups digits, so a bound of 1024 reads "1,024" whatever the user's
    // locale.
    return u"its %1 is longer than %2 characters"_s.arg(field, QLocale(QLocale::English).toString(bound));
}

namespace {

bool isOneLine(const QString &text)
{
    return std::ranges::none_of(text, breaksSingleLine);
}

} // namespace

std::optional<QString> nameRefusal(QStringView field, const QString &text)
{
    // A text that both breaks a line and is too long is reported for its break.
    if (!isOneLine(text))
        return u"its %1 holds a line break or a control character"_s.arg(field);
    return lengthRefusal(field, text, name);
}

std::optional<QString> listRefusal(QStringView field, const QStringList &texts, qsizetype bound, qsizetype count)
{
    // The checks go count, then lines, then lengths, and only the first failure is named.
    if (texts.size() > count)
        return u"it has more than %1 %2"_s.arg(QLocale(QLocale::English).toString(count), field);
    if (!std::ranges::all_of(texts, isOneLine))
        return u"one of its %1 holds a line break or a control character"_s.arg(field);
    const auto longer = std::ranges::find_if(texts, [bound](const QString &text) { return text.size() > bound; });
    if (longer == texts.end())
        return std::nullopt;
    return u"one of its %1 is longer than %2 characters"_s.arg(field, QLocale(QLocale::English).toString(bound));
}

std::optional<QString> first(std::initializer_list<std::optional<QString>> refusals)
{
    // Returns the earliest refusal in the order given.
    for (const std::optional<QString> &refusal : refusals) {
        if (refusal)
            return refusal;
    }
    return std::nullopt;
}

} // namespace TextBounds
