/*
 * Turns the key and category catalogue into QVariant maps and lists that QML can read. Nothing is
 * cached: each property read rebuilds its list from TerminalAccessoryKey and
 * TerminalAccessoryKeyCategory. The group of a key is passed as the category's raw value string,
 * so QML matches keys to groups by name.
 */
#include "accessorykeys/TerminalAccessoryKeyCatalog.h"

#include "accessorykeys/TerminalAccessoryKey.h"

namespace {

// All values are strings. The category is given as its raw value rather than its title.
QVariantMap keyMap(TerminalAccessoryKey key)
{
    return {
        {QStringLiteral("rawValue"), key.rawValue()},
        {QStringLiteral("title"), key.title()},
        {QStringLiteral("shortLabel"), key.shortLabel()},
        {QStringLiteral("helpText"), key.helpText()},
        {QStringLiteral("category"), key.category().rawValue()},
    };
}

} // namespace

TerminalAccessoryKeyCatalog::TerminalAccessoryKeyCatalog(QObject *parent)
    : QObject(parent)
{
}

QVariantList TerminalAccessoryKeyCatalog::categories() const
{
    QVariantList categories;
    // For each of the six groups, this scans all 42 keys, so within a group the keys keep
    // catalogue order.
    for (const TerminalAccessoryKeyCategory category : TerminalAccessoryKeyCategory::allCases()) {
        QVariantList keys;
        for (const TerminalAccessoryKey key : TerminalAccessoryKey::allCases()) {
            if (key.category() == category)
                keys.append(keyMap(key));
        }
        categories.append(QVariantMap{
            {QStringLiteral("rawValue"), category.rawValue()},
            {QStringLiteral("title"), category.title()},
            {QStringLiteral("keys"), keys},
        });
    }
    return categories;
}

QStringList TerminalAccessoryKeyCatalog::defaultKeys() const
{
    QStringList raw;
    // The order of TerminalAccessoryKey::defaultKeys is kept.
    for (const TerminalAccessoryKey key : TerminalAccessoryKey::defaultKeys())
        raw.append(key.rawValue());
    return raw;
}

QVariantMap TerminalAccessoryKeyCatalog::key(const QString &rawValue) const
{
    const auto key = TerminalAccessoryKey::fromRawValue(rawValue);
    // An unknown or inexact name gives an empty map, which QML can test for instead of a null.
    return key ? keyMap(*key) : QVariantMap();
}
