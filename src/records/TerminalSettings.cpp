/*
 * Reads and writes the global terminal settings in UserDefaults::standard(). Font size and
 * scrollback pass through the same limiters on both write and read, so an out-of-range stored
 * value never reaches callers. Accessory keys are stored as comma-joined raw values, and decoding
 * falls back to the default keys when no stored name is known.
 */
#include "records/TerminalSettings.h"

#include "platform/UserDefaults.h"

#include <QStringList>

#include <algorithm>

namespace TerminalSettings {

double fontSize()
{
    UserDefaults *defaults = UserDefaults::standard();
    // An unset key gives the default without limiting; a stored value is limited, so 40 reads as
    // 24.
    if (!defaults->object(fontSizeKey))
        return defaultFontSize;
    return limitedFontSize(defaults->doubleValue(fontSizeKey));
}

void setFontSize(double points)
{
    UserDefaults::standard()->set(fontSizeKey, limitedFontSize(points));
}

double limitedFontSize(double points)
{
    // Written so that NaN lands on the minimum rather than passing through.
    if (!(points > minimumFontSize))
        return minimumFontSize;
    // For example, 30 becomes 24, 10.5 is kept and 9 becomes 10.
    return std::min(points, maximumFontSize);
}

QString fontSizeText(double points)
{
    // The size is printed with no decimals, so 12.6 is labelled "13 pt".
    return QString::asprintf("%.0f", points) + QStringLiteral(" pt");
}

int scrollbackLines()
{
    // Any stored value outside scrollbackOptions, such as 3000, reads as 5000.
    return validatedScrollbackLines(UserDefaults::standard()->integer(scrollbackLinesKey));
}

void setScrollbackLines(qint64 lines)
{
    UserDefaults::standard()->set(scrollbackLinesKey, validatedScrollbackLines(lines));
}

int validatedScrollbackLines(qint64 lines)
{
    // Only an exact match with one of the four options is kept.
    const auto option = std::find(scrollbackOptions.begin(), scrollbackOptions.end(), lines);
    return option != scrollbackOptions.end() ? *option : defaultScrollbackLines;
}

bool useMetalRenderer()
{
    const auto value = UserDefaults::standard()->object(useMetalRendererKey);
    // Only a stored Boolean true counts; a stored string "true" reads false.
    return value && value->isBool() && value->toBool();
}

void setUseMetalRenderer(bool enabled)
{
    UserDefaults::standard()->set(useMetalRendererKey, enabled);
}

QList<TerminalAccessoryKey> loadAccessoryKeys()
{
    const auto stored = UserDefaults::standard()->string(accessoryKeysKey);
    // An unset key gives the default keys. Any stored string is decoded, so an empty string gives
    // an empty bar.
    return stored ? decodeAccessoryKeys(*stored) : TerminalAccessoryKey::defaultKeys();
}

void saveAccessoryKeys(const QList<TerminalAccessoryKey> &keys)
{
    UserDefaults::standard()->set(accessoryKeysKey, encodeAccessoryKeys(keys));
}

QList<TerminalAccessoryKey> decodeAccessoryKeys(const QString &stored)
{
    // Pieces are matched exactly: ", tab" is an unknown name, not "tab".
    const QStringList names = stored.split(u',', Qt::SkipEmptyParts);
    QList<TerminalAccessoryKey> keys;
    for (const QString &name : names) {
        if (const auto key = TerminalAccessoryKey::fromRawValue(name))
            keys.append(*key);
    }
    // For example, "foo,bar" falls back to the default keys, while "" or "," has no names and
    // stays an empty list.
    if (!names.isEmpty() && keys.isEmpty())
        return TerminalAccessoryKey::defaultKeys();
    return TerminalAccessoryKey::deduplicated(keys);
}

QString encodeAccessoryKeys(const QList<TerminalAccessoryKey> &keys)
{
    QStringList names;
    // Repeats are removed before joining, so the stored form never holds a name twice.
    for (const TerminalAccessoryKey key : TerminalAccessoryKey::deduplicated(keys))
        names.append(key.rawValue());
    return names.join(u',');
}

const QString &defaultAccessoryKeysStorage()
{
    // Computed once, on the first call.
    static const QString storage = encodeAccessoryKeys(TerminalAccessoryKey::defaultKeys());
    return storage;
}

} // namespace TerminalSettings
