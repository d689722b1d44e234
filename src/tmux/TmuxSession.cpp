/*
 * Turns the texts of a listing's fields into a TmuxSession. Two strict readers, one for the
 * integers and one for the creation time, reject anything partial, and fromTexts falls back to a
 * default for each field it cannot read.
 */
#include "tmux/TmuxSession.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace {

std::optional<qint64> decimalInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Accepts one optional sign and then only ASCII digits: " 2 " gives 2, while "2x", "+" and
    // "1e3" give none. The ok flag from toLongLong also rejects values past the qint64 range.
    const qsizetype digitsFrom = trimmed.startsWith(u'+') || trimmed.startsWith(u'-') ? 1 : 0;
    if (trimmed.size() == digitsFrom)
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < trimmed.size(); ++i) {
        if (trimmed[i] < u'0' || trimmed[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

// strtod in the C locale, accepted only when it reads the whole text.
std::optional<double> cNumber(const QString &text)
{
    const QByteArray bytes = text.trimmed().toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    // The C locale is set for this thread only while strtod runs, so a locale with a decimal comma
    // cannot make "1700000000.5" stop at the dot. The previous locale is restored before the
    // result is checked.
    const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    const locale_t previous = uselocale(cLocale);
    char *end = nullptr;
    const double value = std::strtod(bytes.constData(), &end);
    uselocale(previous);
    freelocale(cLocale);
    // strtod must have read to the last byte, so "12abc" gives none; an infinite or NaN result
    // gives none too.
    if (end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

TmuxSession TmuxSession::fromTexts(const QString &name, const QString &windowsText, const QString &attachedText,
                                   const std::optional<QString> &createdText)
{
    TmuxSession session;
    session.name = name;
    session.windows = decimalInteger(windowsText).value_or(1);
    // Any integer above 0 counts as attached, such as "2" for two clients; unreadable text means
    // detached.
    session.attached = decimalInteger(attachedText).value_or(0) > 0;
    if (createdText) {
        if (const auto seconds = cNumber(*createdText))
            session.created = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*seconds * 1000.0)), Qt::UTC);
    }
    return session;
}
