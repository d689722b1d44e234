/*
 * Reads, writes, limits and hashes a host's terminal overrides. fromJson reads each key through
 * readOverride, drops any override that fails to read, and then applies withAllowedValues.
 * normalized applies the same limits and also turns a profile that overrides nothing into an
 * absent one. toJson writes only the present overrides, and its earlier-object form carries over
 * the earlier object's other keys.
 */
#include "records/HostTerminalProfile.h"

#include "common/JsonFields.h"
#include "common/OptionalHash.h"
#include "records/TerminalSettings.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// These are the JSON field names. They are also the known-key list passed to withUnknownKeys, so a
// new key must be added in both places.
const auto themeKey = "theme"_L1;
const auto fontSizeKey = "fontSize"_L1;
const auto scrollbackLinesKey = "scrollbackLines"_L1;
const auto accessoryKeysKey = "accessoryKeys"_L1;

// Applies a clean-up to an override that is present.
template <typename T, typename Transform>
std::optional<T> transformed(const std::optional<T> &value, Transform transform)
{
    // An absent override stays absent and the transform is not called.
    if (!value)
        return std::nullopt;
    return transform(*value);
}

std::optional<OttavTheme> themeFromJson(const QJsonValue &value)
{
    const std::optional<QString> raw = JsonFields::string(value);
    // A value that is not a string, or is not a known theme's raw value, gives no theme override.
    return raw ? OttavTheme::fromRawValue(*raw) : std::nullopt;
}

// One name outside the catalogue makes the whole list unreadable, so the
// host falls back to the global keys rather than a partial bar.
std::optional<QList<TerminalAccessoryKey>> keysFromJson(const QJsonValue &value)
{
    // A value that is not an array is no override. An empty array reads as a present, empty list,
    // which means a bar with no keys.
    if (!value.isArray())
        return std::nullopt;
    QList<TerminalAccessoryKey> keys;
    for (const QJsonValue element : value.toArray()) {
        const std::optional<TerminalAccessoryKey> key = TerminalAccessoryKey::fromJson(element);
        if (!key)
            return std::nullopt;
        keys.append(*key);
    }
    return keys;
}

// A profile override that fails to read is simply not overridden.
template <typename T>
std::optional<T> readOverride(const QJsonObject &object, QLatin1StringView key,
                              std::optional<T> (*convert)(const QJsonValue &))
{
    std::optional<T> value;
    // When readOptional reports false the override is absent; otherwise whatever it left in value
    // is used.
    if (!JsonFields::readOptional(object, key, convert, value))
        return std::nullopt;
    return value;
}

} // namespace

bool HostTerminalProfile::hasOverrides() const
{
    // A present but empty accessory list counts as an override, because only the optional's
    // presence is tested.
    return theme || fontSize || scrollbackLines || accessoryKeys;
}

HostTerminalProfile HostTerminalProfile::withAllowedValues() const
{
    // The theme is copied unchanged and only the other three overrides are cleaned. For example,
    // font size 30 becomes 24, scrollback 3000 becomes 5000, and repeated keys are removed.
    HostTerminalProfile result;
    result.theme = theme;
    result.fontSize = transformed(fontSize, TerminalSettings::limitedFontSize);
    result.scrollbackLines = transformed(scrollbackLines, TerminalSettings::validatedScrollbackLines);
    result.accessoryKeys = transformed(accessoryKeys, TerminalAccessoryKey::deduplicated);
    return result;
}

std::optional<HostTerminalProfile> HostTerminalProfile::normalized(const std::optional<HostTerminalProfile> &profile)
{
    if (!profile)
        return std::nullopt;
    HostTerminalProfile result = profile->withAllowedValues();
    if (!result.hasOverrides())
        return std::nullopt;
    return result;
}

QJsonObject HostTerminalProfile::toJson() const
{
    QJsonObject object;
    if (theme)
        object.insert(themeKey, theme->rawValue());
    if (fontSize)
        object.insert(fontSizeKey, *fontSize);
    if (scrollbackLines)
        object.insert(scrollbackLinesKey, *scrollbackLines);
    // An empty key list is written as an empty array, so it reads back as the same empty override.
    if (accessoryKeys) {
        QJsonArray keys;
        for (const TerminalAccessoryKey key : *accessoryKeys)
            keys.append(key.toJson());
        object.insert(accessoryKeysKey, keys);
    }
    return object;
}

QJsonObject HostTerminalProfile::toJson(const QJsonObject &earlier) const
{
    // The four names listed are the keys this build knows; any other key of earlier stays in the
    // result.
    return JsonFields::withUnknownKeys(toJson(), earlier, {themeKey, fontSizeKey, scrollbackLinesKey, accessoryKeysKey});
}

HostTerminalProfile HostTerminalProfile::fromJson(const QJsonObject &object)
{
    HostTerminalProfile profile;
    profile.theme = readOverride(object, themeKey, themeFromJson);
    profile.fontSize = readOverride(object, fontSizeKey, JsonFields::number);
    profile.scrollbackLines = readOverride(object, scrollbackLinesKey, JsonFields::integer);
    profile.accessoryKeys = readOverride(object, accessoryKeysKey, keysFromJson);
    // Limits are applied after reading, so a stored font size of 40 reads back as 24.
    return profile.withAllowedValues();
}

size_t qHash(const HostTerminalProfile &profile, size_t seed)
{
    seed = qHashOptional(profile.theme, seed);
    seed = qHashOptional(profile.fontSize, seed);
    seed = qHashOptional(profile.scrollbackLines, seed);
    // A false or true marker tells an absent key list from a present empty one, and the list's
    // size is mixed in before its keys.
    if (!profile.accessoryKeys)
        return qHash(false, seed);
    return qHashMulti(seed, true, profile.accessoryKeys->size(), *profile.accessoryKeys);
}
