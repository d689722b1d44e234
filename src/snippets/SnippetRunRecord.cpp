/*
 * Builds, serialises and checks run-history records. forRun stamps a fresh id and the trimmed
 * names at the moment of a run. toJson and fromJson map each field to one fixed key, and
 * encodeList and decodeList apply them to a whole file's bytes through JsonFields. refusal and
 * listRefusal check name lengths against TextBounds, and the snippet store hands listRefusal to
 * its keeper when it loads the history file.
 */
#include "snippets/SnippetRunRecord.h"

#include "records/Host.h"
#include "common/JsonFields.h"
#include "common/TextBounds.h"
#include "common/TrimmedOrFallback.h"
#include "common/UuidText.h"
#include "snippets/Snippet.h"

using namespace Qt::StringLiterals;

namespace {

// These keys are the stored file format: renaming one makes existing history files fail to decode,
// since fromJson requires every key.
const auto idKey = "id"_L1;
const auto snippetIDKey = "snippetID"_L1;
const auto snippetNameKey = "snippetName"_L1;
const auto hostIDKey = "hostID"_L1;
const auto hostNameKey = "hostName"_L1;
const auto triggeredAtKey = "triggeredAt"_L1;
const auto triggerKey = "trigger"_L1;

// A value that is not a string, or a string that no case matches exactly, yields no trigger.
std::optional<SnippetRunTrigger> triggerFromJson(const QJsonValue &value)
{
    const std::optional<QString> raw = JsonFields::string(value);
    return raw ? SnippetRunTrigger::fromRawValue(*raw) : std::nullopt;
}

} // namespace

SnippetRunRecord SnippetRunRecord::forRun(const Snippet &snippet, const Host &host, SnippetRunTrigger trigger,
                                          const QDateTime &now)
{
    // The names are copied and trimmed now, so a later rename of the snippet or host leaves this
    // record as it was. The fields follow the struct's declaration order, since this is aggregate
    // initialisation.
    return SnippetRunRecord{UuidText::make(),
                            snippet.id,
                            trimmedOrFallback(snippet.name, u"Untitled Snippet"_s),
                            host.id,
                            trimmedOrFallback(host.name, u"Unknown Host"_s),
                            now,
                            trigger};
}

QJsonObject SnippetRunRecord::toJson() const
{
    return QJsonObject{
        {idKey, JsonFields::fromUuid(id)},
        {snippetIDKey, JsonFields::fromUuid(snippetID)},
        {snippetNameKey, snippetName},
        {hostIDKey, JsonFields::fromUuid(hostID)},
        {hostNameKey, hostName},
        {triggeredAtKey, JsonFields::fromDate(triggeredAt)},
        {triggerKey, trigger.rawValue()},
    };
}

// The && chain stops at the first missing or malformed key and returns nothing rather than a
// partial record. Keys not listed here are never read.
std::optional<SnippetRunRecord> SnippetRunRecord::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    using namespace JsonFields;
    const QJsonObject object = value.toObject();
    SnippetRunRecord record;
    const bool ok = readRequired(object, idKey, uuid, record.id)
        && readRequired(object, snippetIDKey, uuid, record.snippetID)
        && readRequired(object, snippetNameKey, string, record.snippetName)
        && readRequired(object, hostIDKey, uuid, record.hostID)
        && readRequired(object, hostNameKey, string, record.hostName)
        && readRequired(object, triggeredAtKey, date, record.triggeredAt)
        && readRequired(object, triggerKey, triggerFromJson, record.trigger);
    if (!ok)
        return std::nullopt;
    return record;
}

QByteArray SnippetRunRecord::encodeList(const QList<SnippetRunRecord> &records)
{
    return JsonFields::encodeList(records);
}

std::optional<QList<SnippetRunRecord>> SnippetRunRecord::decodeList(const QByteArray &bytes)
{
    return JsonFields::decodeList<SnippetRunRecord>(bytes, &SnippetRunRecord::fromJson);
}

// Hashes every field that the defaulted operator== compares, so equal records hash alike.
size_t qHash(const SnippetRunRecord &record, size_t seed)
{
    return qHashMulti(seed, record.id, record.snippetID, record.snippetName, record.hostID, record.hostName,
                      record.triggeredAt, record.trigger);
}

std::optional<QString> SnippetRunRecord::refusal() const
{
    using namespace TextBounds;
    return first({lengthRefusal(u"snippet name", snippetName, name), lengthRefusal(u"host name", hostName, name)});
}

std::optional<QString> SnippetRunRecord::listRefusal(const QList<SnippetRunRecord> &records)
{
    return TextBounds::firstRecordRefusal(records, u"a run");
}
