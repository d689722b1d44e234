/*
 * Reads and writes a saved host's JSON form, and checks, cleans and resolves its fields. fromJson
 * reads the keys in field order through the JsonFields readers, then trims the group, cleans the
 * tags and normalises the terminal profile. toJson writes optional keys only when they hold a
 * value, and its overload over an earlier record carries that record's unknown keys forward. The
 * jump-host helpers resolve ids against the saved list, and qHash folds in every field in
 * declaration order.
 */
#include "records/Host.h"

#include "common/JsonFields.h"
#include "common/OptionalHash.h"
#include "common/StringExtensions.h"
#include "common/TextBounds.h"
#include "common/TextFolding.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// toJson(earlier) repeats these keys as the known ones, so a new key belongs in both places.
const auto idKey = "id"_L1;
const auto nameKey = "name"_L1;
const auto hostnameKey = "hostname"_L1;
const auto portKey = "port"_L1;
const auto usernameKey = "username"_L1;
const auto authMethodKey = "authMethod"_L1;
const auto keyIdentityIDKey = "keyIdentityID"_L1;
const auto favoriteKey = "favorite"_L1;
const auto groupKey = "group"_L1;
const auto tagsKey = "tags"_L1;
const auto lastConnectedAtKey = "lastConnectedAt"_L1;
const auto attachTmuxKey = "attachTmux"_L1;
const auto tmuxSessionNameKey = "tmuxSessionName"_L1;
const auto jumpHostIDKey = "jumpHostID"_L1;
const auto terminalProfileKey = "terminalProfile"_L1;
const auto requireBiometricsKey = "requireBiometrics"_L1;
const auto modifiedAtKey = "modifiedAt"_L1;

// A non-string value and an unknown raw text both give no method.
std::optional<AuthMethod> authMethodFromJson(const QJsonValue &value)
{
    const std::optional<QString> raw = JsonFields::string(value);
    return raw ? AuthMethod::fromRawValue(*raw) : std::nullopt;
}

// The nested object must be an object; inside it nothing fails.
std::optional<HostTerminalProfile> profileFromJson(const QJsonValue &value)
{
    // A profile key that holds something other than an object gives no profile from this reader.
    if (!value.isObject())
        return std::nullopt;
    return HostTerminalProfile::fromJson(value.toObject());
}

bool readHostFields(const QJsonObject &object, Host &host)
{
    using namespace JsonFields;
    // The group and the profile are read into locals because they are cleaned before they are
    // stored.
    std::optional<QString> group;
    std::optional<HostTerminalProfile> profile;
    // Keys are read in field order and the first failure ends the reading.
    const bool read = readRequired(object, idKey, uuid, host.id)
        && readRequired(object, nameKey, string, host.name)
        && readRequired(object, hostnameKey, string, host.hostname)
        && readRequired(object, portKey, integer, host.port)
        && readRequired(object, usernameKey, string, host.username)
        && readRequired(object, authMethodKey, authMethodFromJson, host.authMethod)
        && readOptional(object, keyIdentityIDKey, uuid, host.keyIdentityID)
        && readWithDefault(object, favoriteKey, boolean, false, host.favorite)
        && readOptional(object, groupKey, string, group)
        && readWithDefault(object, tagsKey, stringList, QStringList(), host.tags)
        && readOptional(object, lastConnectedAtKey, date, host.lastConnectedAt)
        && readWithDefault(object, attachTmuxKey, boolean, false, host.attachTmux)
        && readWithDefault(object, tmuxSessionNameKey, string, Host::defaultTmuxSessionName(), host.tmuxSessionName)
        && readOptional(object, jumpHostIDKey, uuid, host.jumpHostID)
        && readOptional(object, terminalProfileKey, profileFromJson, profile)
        && readWithDefault(object, requireBiometricsKey, boolean, false, host.requireBiometrics)
        && readWithDefault(object, modifiedAtKey, date, ReferenceDate::distantPast(), host.modifiedAt);
    // The host may already be partly filled here; fromJson then gives no host at all.
    if (!read)
        return false;
    // A group that is blank after trimming becomes absent, which keeps the stored group non-empty.
    host.group = trimmedNonEmpty(group);
    host.tags = normalizedTags(host.tags);
    host.terminalProfile = HostTerminalProfile::normalized(profile);
    return true;
}

} // namespace

QString Host::defaultTmuxSessionName()
{
    return u"main"_s;
}

QJsonObject Host::toJson() const
{
    QJsonObject object;
    // Absent optionals write no key, and reading a missing optional key gives it back absent; the
    // Booleans, tags and tmux name are always written.
    object.insert(idKey, JsonFields::fromUuid(id));
    object.insert(nameKey, name);
    object.insert(hostnameKey, hostname);
    object.insert(portKey, port);
    object.insert(usernameKey, username);
    // The raw value is the form that fromRawValue reads back.
    object.insert(authMethodKey, authMethod.rawValue());
    if (keyIdentityID)
        object.insert(keyIdentityIDKey, JsonFields::fromUuid(*keyIdentityID));
    object.insert(favoriteKey, favorite);
    if (group)
        object.insert(groupKey, *group);
    object.insert(tagsKey, QJsonArray::fromStringList(tags));
    if (lastConnectedAt)
        object.insert(lastConnectedAtKey, JsonFields::fromDate(*lastConnectedAt));
    object.insert(attachTmuxKey, attachTmux);
    object.insert(tmuxSessionNameKey, tmuxSessionName);
    if (jumpHostID)
        object.insert(jumpHostIDKey, JsonFields::fromUuid(*jumpHostID));
    if (terminalProfile)
        object.insert(terminalProfileKey, terminalProfile->toJson());
    object.insert(requireBiometricsKey, requireBiometrics);
    object.insert(modifiedAtKey, JsonFields::fromDate(modifiedAt));
    return object;
}

QJsonObject Host::toJson(const QJsonObject &earlier) const
{
    QJsonObject object = JsonFields::withUnknownKeys(
        toJson(), earlier,
        {idKey, nameKey, hostnameKey, portKey, usernameKey, authMethodKey, keyIdentityIDKey, favoriteKey, groupKey,
         tagsKey, lastConnectedAtKey, attachTmuxKey, tmuxSessionNameKey, jumpHostIDKey, terminalProfileKey,
         requireBiometricsKey, modifiedAtKey});
    // When the earlier record has no profile object, the fresh form stands as it is.
    const QJsonValue earlierProfile = earlier.value(terminalProfileKey);
    if (!earlierProfile.isObject())
        return object;
    // A profile with no overrides left keeps its unknown keys too.
    const QJsonObject profile = terminalProfile.value_or(HostTerminalProfile()).toJson(earlierProfile.toObject());
    // A profile with nothing left, known or unknown, is not inserted, so the key keeps whatever
    // the fresh form wrote.
    if (!profile.isEmpty())
        object.insert(terminalProfileKey, profile);
    return object;
}

std::optional<Host> Host::fromJson(const QJsonValue &value)
{
    // A value that is not an object, such as an array or null, gives no host.
    if (!value.isObject())
        return std::nullopt;
    Host host;
    if (!readHostFields(value.toObject(), host))
        return std::nullopt;
    return host;
}

QByteArray Host::listToJson(const QList<Host> &hosts)
{
    return JsonFields::encodeList(hosts);
}

std::optional<QList<Host>> Host::listFromJson(const QByteArray &json)
{
    return JsonFields::decodeList<Host>(json, &Host::fromJson);
}

// For example, 0 and 65536 are refused, while 22 and 65535 are accepted.
bool Host::isValidPort(qint64 port)
{
    return port >= 1 && port <= 65535;
}

std::optional<QString> Host::refusal() const
{
    using namespace TextBounds;
    // The port is checked before any text, so a bad port is what gets reported even when a text is
    // also out of bounds.
    if (!isValidPort(port))
        return u"its port is %1, not 1 to 65535"_s.arg(port);
    return first({nameRefusal(u"name", name),
                  nameRefusal(u"host name", hostname),
                  nameRefusal(u"user name", username),
                  nameRefusal(u"group", groupText()),
                  TextBounds::listRefusal(u"tags", tags, TextBounds::name, tagCount),
                  nameRefusal(u"tmux session name", tmuxSessionName)});
}

std::optional<QString> Host::listRefusal(const QList<Host> &hosts)
{
    return TextBounds::firstRecordRefusal(hosts, u"a host");
}

QString Host::connectionHostname(const QString &hostname)
{
    // For example, "[fe80::1]:2222" gives "fe80::1", and " example.org " gives "example.org"; a
    // "[" with no "]" after it is kept as typed.
    const QString trimmed = TextFolding::trimmed(hostname);
    const qsizetype close = trimmed.indexOf(u']');
    if (trimmed.startsWith(u'[') && close > 0)
        return trimmed.mid(1, close - 1);
    return trimmed;
}

QStringList Host::parseTags(const QString &text)
{
    return parseCommaSeparatedTags(text);
}

std::optional<QUuid> Host::validatedJumpHostID(const std::optional<QUuid> &chosen, const std::optional<QUuid> &ownID,
                                               const QList<Host> &savedHosts)
{
    // A new host has no id of its own, so only the choice itself and the saved-list check apply.
    if (!chosen || chosen == ownID)
        return std::nullopt;
    // A linear scan over the saved hosts; an id missing from the list counts as no jump host.
    const bool saved = std::ranges::any_of(savedHosts, [&](const Host &host) { return host.id == *chosen; });
    if (!saved)
        return std::nullopt;
    return chosen;
}

std::optional<Host> Host::savedJumpHost(const Host &host, const QList<Host> &savedHosts)
{
    if (!host.jumpHostID)
        return std::nullopt;
    // The first host with that id in list order is taken; later duplicates are never reached.
    const auto found = std::ranges::find(savedHosts, *host.jumpHostID, &Host::id);
    return found == savedHosts.cend() ? std::nullopt : std::optional(*found);
}

size_t qHash(const Host &host, size_t seed)
{
    seed = qHashMulti(seed, host.id, host.name, host.hostname, host.port, host.username, host.authMethod);
    seed = qHashOptional(host.keyIdentityID, seed);
    seed = qHash(host.favorite, seed);
    seed = qHashOptional(host.group, seed);
    seed = qHashMulti(seed, host.tags.size(), host.tags);
    seed = qHashOptional(host.lastConnectedAt, seed);
    seed = qHashMulti(seed, host.attachTmux, host.tmuxSessionName);
    seed = qHashOptional(host.jumpHostID, seed);
    seed = qHashOptional(host.terminalProfile, seed);
    return qHashMulti(seed, host.requireBiometrics, host.modifiedAt);
}
