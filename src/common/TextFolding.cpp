#include "common/TextFolding.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace TextFolding {

QString trimmed(const QString &text)
{
    return text.trimmed();
}

QString folded(const QString &text)
{
    // ASCII has no marks to drop and no compositions: folding is lowering
    // case. Config imports fold up to millions of names.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLower();
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        result.append(c);
    }
    return result.toCaseFolded().normalized(QString::NormalizationForm_C);
}

const QCollator &localizedCaseInsensitiveCollator()
{
    // QCollator is not thread-safe to share; one per thread keeps callers free.
    thread_local QCollator collator = [] {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

int compareLocalizedCaseInsensitive(const QString &a, const QString &b)
{
    return localizedCaseInsensitiveCollator().compare(a, b);
}

} // namespace TextFolding
