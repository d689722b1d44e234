/*
 * Implements the value operations of a saved tunnel profile: trimming, conversion to a forward
 * configuration, port parsing, ordering, JSON reading and writing, and length checks. fromJson
 * returns the normalized profile, so every profile read from a file is already trimmed. The order
 * compares keys in turn through OrderComparison::isBefore and ends with the id text. sort keeps
 * equal profiles in their prior order.
 */
#include "tunnels/TunnelProfile.h"

#include "common/JsonFields.h"
#include "common/TextBounds.h"
#include "common/TextFolding.h"
#include "common/UuidText.h"
#include "tunnels/OrderComparison.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 highestPort = 65535;

} // namespace

QString TunnelProfile::displayName() const
{
    // Only an empty name counts as untitled; because names are trimmed on reading, a name of only
    // spaces also ends up here.
    return name.isEmpty() ? u"Untitled Tunnel"_s : name;
}

TunnelProfile TunnelProfile::normalized() const
{
    TunnelProfile copy = *this;
    copy.name = TextFolding::trimmed(name);
    copy.localBindHost = TextFolding::trimmed(localBindHost);
    copy.remoteHost = TextFolding::trimmed(remoteHost);
    return copy;
}

LocalPortForwardConfiguration TunnelProfile::configuration() const
{
    // Ports pass through unchecked, so an out-of-range stored port reaches the configuration as
    // is.
    return LocalPortForwardConfiguration{localBindHost, localPort, remoteHost, remotePort}.normalized();
}

std::optional<qint64> TunnelProfile::parsePort(const QString &text)
{
    const QString trimmed = TextFolding::trimmed(text);
    QStringView digits = trimmed;
    // The sign is stripped before the digit check, so "+80" reads as 80 and "-80" can be refused
    // below.
    const bool negative = digits.startsWith(u'-');
    if (negative || digits.startsWith(u'+'))
        digits = digits.sliced(1);
    // Requiring ASCII digits refuses empty text, a lone sign, inner spaces and letters; for
    // example, "8 0" and "+" give nothing.
    const bool allDigits = !digits.isEmpty()
                           && std::ranges::all_of(digits, [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!allDigits)
        return std::nullopt;
    bool fits = false;
    // fits is false when the digits overflow qint64, as twenty nines would; that text then gives
    // nothing rather than a wrapped value.
    const qint64 value = digits.toLongLong(&fits);
    // A negative number is never a port, whatever its size.
    if (!fits || negative || value < 1 || value > highestPort)
        return std::nullopt;
    return value;
}

bool TunnelProfile::areInIncreasingOrder(const TunnelProfile &a, const TunnelProfile &b)
{
    // isBefore takes the first non-zero comparison. Two profiles with the same name and bind host
    // but local ports 22 and 80 sort 22 first. The id text breaks the remaining ties, so profiles
    // with different ids never compare equal.
    return OrderComparison::isBefore({
        TextFolding::compareLocalizedCaseInsensitive(a.displayName(), b.displayName()),
        TextFolding::compareLocalizedCaseInsensitive(a.localBindHost, b.localBindHost),
        OrderComparison::compare(a.localPort, b.localPort),
        TextFolding::compareLocalizedCaseInsensitive(a.remoteHost, b.remoteHost),
        OrderComparison::compare(a.remotePort, b.remotePort),
        UuidText::toString(a.id).compare(UuidText::toString(b.id)),
    });
}

void TunnelProfile::sort(QList<TunnelProfile> &profiles)
{
    // stable_sort keeps the input order of profiles that compare equal, which happens only when
    // every key, including the id, matches.
    std::stable_sort(profiles.begin(), profiles.end(), &TunnelProfile::areInIncreasingOrder);
}

QJsonObject TunnelProfile::toJson() const
{
    return QJsonObject{
        {u"id"_s, JsonFields::fromUuid(id)},
        {u"name"_s, name},
        {u"hostID"_s, JsonFields::fromUuid(hostID)},
        {u"localBindHost"_s, localBindHost},
        {u"localPort"_s, localPort},
        {u"remoteHost"_s, remoteHost},
        {u"remotePort"_s, remotePort},
        {u"autoStart"_s, autoStart},
        {u"modifiedAt"_s, JsonFields::fromDate(modifiedAt)},
    };
}

std::optional<TunnelProfile> TunnelProfile::fromJson(const QJsonValue &value)
{
    using namespace JsonFields;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    TunnelProfile profile;
    // The && chain stops at the first key that is missing or mistyped, leaving the profile partly
    // filled; that profile is then discarded below.
    const bool complete = readRequired(object, "id"_L1, &uuid, profile.id)
                          && readRequired(object, "name"_L1, &string, profile.name)
                          && readRequired(object, "hostID"_L1, &uuid, profile.hostID)
                          && readRequired(object, "localBindHost"_L1, &string, profile.localBindHost)
                          && readRequired(object, "localPort"_L1, &integer, profile.localPort)
                          && readRequired(object, "remoteHost"_L1, &string, profile.remoteHost)
                          && readRequired(object, "remotePort"_L1, &integer, profile.remotePort)
                          && readWithDefault(object, "autoStart"_L1, &boolean, false, profile.autoStart)
                          && readWithDefault(object, "modifiedAt"_L1, &date, ReferenceDate::distantPast(),
                                             profile.modifiedAt);
    if (!complete)
        return std::nullopt;
    // Texts are trimmed on reading, so every profile from the file has its name and hosts in
    // trimmed form.
    return profile.normalized();
}

QByteArray TunnelProfile::encodeList(const QList<TunnelProfile> &profiles)
{
    return JsonFields::encodeList(profiles);
}

std::optional<QList<TunnelProfile>> TunnelProfile::decodeList(const QByteArray &bytes)
{
    return JsonFields::decodeList<TunnelProfile>(bytes, &TunnelProfile::fromJson);
}

std::optional<QString> TunnelProfile::refusal() const
{
    using namespace TextBounds;
    return first({nameRefusal(u"name", name),
                  nameRefusal(u"local address", localBindHost),
                  nameRefusal(u"remote host", remoteHost)});
}

std::optional<QString> TunnelProfile::listRefusal(const QList<TunnelProfile> &profiles)
{
    return TextBounds::firstRecordRefusal(profiles, u"a tunnel");
}
