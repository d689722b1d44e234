/*
 * Implements the snippet value: the constructor normalises the fields, and the other methods read
 * a normalised snippet for placeholders, line splitting, host scoping, search, summaries, JSON and
 * hashing. Placeholder names, substitution and the run-on-connect filter all go through one
 * compiled pattern, so they agree on what a placeholder is. Reading JSON ends in normalized(), so
 * a stored file that breaks the invariants is brought back to them rather than kept as written.
 */
#include "snippets/Snippet.h"

#include "common/JsonFields.h"
#include "common/OptionalHash.h"
#include "common/StringExtensions.h"
#include "common/TextBounds.h"
#include "common/TextFolding.h"
#include "common/UuidText.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

const QString Snippet::defaultSymbol = u"bolt.fill"_s;

namespace {

const auto idKey = "id"_L1;
const auto nameKey = "name"_L1;
const auto symbolKey = "symbol"_L1;
const auto commandTextKey = "commandText"_L1;
const auto folderKey = "folder"_L1;
const auto tagsKey = "tags"_L1;
const auto hostIDsKey = "hostIDs"_L1;
const auto requiresConfirmationKey = "requiresConfirmation"_L1;
const auto runOnConnectKey = "runOnConnect"_L1;
const auto modifiedAtKey = "modifiedAt"_L1;

// Built once for the process (a function-local static is initialised once,
// also when two threads ask first). The white space is written out because
// QRegularExpression's "\s" is ASCII-only: tab, line feed, form feed,
// carriage return and every Unicode separator, so a placeholder may span
// lines.
const QRegularExpression &placeholderPattern()
{
    static const QRegularExpression pattern = [] {
        // Capture group 1 is the bare name; the whole match, braces and white space included, is
        // what substitution replaces. qFatal stops the process, so a pattern that fails to compile
        // cannot silently match nothing.
        QRegularExpression compiled(uR"(\{\{[\t\n\f\r\p{Z}]*([A-Za-z_][A-Za-z0-9_-]*)[\t\n\f\r\p{Z}]*\}\})"_s);
        if (!compiled.isValid())
            qFatal("Snippet: the placeholder pattern does not compile");
        return compiled;
    }();
    return pattern;
}

std::optional<QList<QUuid>> uuidList(const QJsonValue &value)
{
    // One element that is not a UUID fails the whole list instead of being skipped, so fromJson
    // rejects the snippet.
    if (!value.isArray())
        return std::nullopt;
    QList<QUuid> ids;
    for (const QJsonValue element : value.toArray()) {
        const std::optional<QUuid> id = JsonFields::uuid(element);
        if (!id)
            return std::nullopt;
        ids.append(*id);
    }
    return ids;
}

// Words that let a search find a snippet by what it does rather than by
// what it is called.
const QStringList protectionWords{u"requires confirmation"_s, u"confirm"_s, u"dangerous"_s, u"destructive"_s,
                                  u"protected"_s};
const QStringList automationWords{u"run on connect"_s, u"runs on connect"_s, u"auto run"_s, u"autorun"_s,
                                  u"automatic"_s};

} // namespace

Snippet::Snippet(QUuid id, QString name, QString symbol, QString commandText, std::optional<QString> folder,
                 QStringList tags, QList<QUuid> hostIDs, bool requiresConfirmation, bool runOnConnect,
                 QDateTime modifiedAt)
    : id(id)
    , name(std::move(name))
    , symbol(std::move(symbol))
    , commandText(std::move(commandText))
    , folder(trimmedNonEmpty(folder))
    , tags(::normalizedTags(tags))
    , hostIDs(uniqueHostIDs(hostIDs))
    , requiresConfirmation(requiresConfirmation)
    , runOnConnect(runOnConnect && !this->hostIDs.isEmpty())
    , modifiedAt(std::move(modifiedAt))
{
}

Snippet Snippet::normalized() const
{
    // Passing the fields back through the constructor re-applies the invariants, e.g. a folder of
    // "  " becomes none and runOnConnect is cleared when no host is left.
    return Snippet(id, name, symbol, commandText, folder, tags, hostIDs, requiresConfirmation, runOnConnect,
                   modifiedAt);
}

Snippet Snippet::withCommandText(const QString &text) const
{
    Snippet copy = *this;
    copy.commandText = text;
    return copy.normalized();
}

QString Snippet::idText() const
{
    return UuidText::toString(id);
}

// MARK: Placeholders and lines

QStringList Snippet::placeholderNames(const QString &commandText)
{
    QStringList names;
    QRegularExpressionMatchIterator matches = placeholderPattern().globalMatch(commandText);
    // Example: "echo {{ host }} {{host}}" gives ["host", "host"].
    while (matches.hasNext())
        names.append(matches.next().captured(1));
    return names;
}

QList<SnippetPlaceholder> Snippet::placeholders() const
{
    QList<SnippetPlaceholder> result;
    QSet<QString> seen;
    for (const QString &name : placeholderNames(commandText)) {
        if (seen.contains(name))
            continue;
        seen.insert(name);
        result.append(SnippetPlaceholder{name});
    }
    return result;
}

QString Snippet::substitutingPlaceholders(const QString &text, const QHash<QString, QString> &values)
{
    QString result;
    qsizetype position = 0;
    QRegularExpressionMatchIterator matches = placeholderPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Copies the text between the previous match and this one unchanged.
        result += QStringView(text).sliced(position, match.capturedStart() - position);
        const auto value = values.constFind(match.captured(1));
        // An unknown name keeps the whole match as written, spaces included. Example: "ssh
        // {{user}}@{{host}}" with only user=root gives "ssh root@{{host}}".
        result += value != values.constEnd() ? *value : match.captured(0);
        position = match.capturedEnd();
    }
    // The tail after the last match, or the whole text when nothing matched.
    result += QStringView(text).sliced(position);
    return result;
}

QStringList Snippet::commandLines(const QString &commandText)
{
    QStringList lines;
    const QStringView text(commandText);
    qsizetype start = 0;
    const auto takePiece = [&](qsizetype end) {
        const QString line = trimmedSpacesAndTabs(text.sliced(start, end - start));
        if (!line.isEmpty())
            lines << line;
        // Skips the line feed itself; after the final call start lies past the end but is not read
        // again.
        start = end + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A CR LF pair is one character of the text and splits nothing.
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            takePiece(i);
    }
    // The last piece runs to the end; after a trailing line feed it is empty and dropped. Example:
    // "ls\n \n cd /\n" gives ["ls", "cd /"].
    takePiece(text.size());
    return lines;
}

std::optional<QChar> Snippet::controlCharacterIn(const QString &commandText)
{
    // Returns the first character, in text order, for which isKeyControl holds.
    const auto found = std::ranges::find_if(commandText, isKeyControl);
    return found == commandText.cend() ? std::nullopt : std::optional<QChar>(*found);
}

// MARK: Scope and search

QList<QUuid> Snippet::uniqueHostIDs(const QList<QUuid> &ids)
{
    QList<QUuid> result;
    for (const QUuid &id : ids) {
        // contains() keeps each id's first occurrence and its position; the cost grows with the
        // square of the list length.
        if (!result.contains(id))
            result.append(id);
    }
    return result;
}

QList<Snippet> Snippet::visible(const QList<Snippet> &snippets, const std::optional<QUuid> &hostID)
{
    QList<Snippet> result;
    for (const Snippet &snippet : snippets) {
        // A global snippet (no hosts) always shows; without a host id only global ones do.
        if (snippet.hostIDs.isEmpty() || (hostID && snippet.hostIDs.contains(*hostID)))
            result.append(snippet);
    }
    return result;
}

QList<Snippet> Snippet::runOnConnectSnippets(const QList<Snippet> &snippets, const std::optional<QUuid> &hostID)
{
    QList<Snippet> result;
    // Without a host id nothing runs.
    if (!hostID)
        return result;
    for (const Snippet &snippet : snippets) {
        // The constructor only ties runOnConnect to having hosts, so protection and placeholders
        // are checked here: a snippet that needs a prompt or values never runs on its own.
        if (snippet.runOnConnect && snippet.hostIDs.contains(*hostID) && !snippet.requiresConfirmation
            && placeholderNames(snippet.commandText).isEmpty())
            result.append(snippet);
    }
    return result;
}

bool Snippet::matches(const QString &query) const
{
    const QStringList words = searchTokens(query);
    // A query that yields no tokens matches every snippet.
    if (words.isEmpty())
        return true;
    QStringList searched{name, symbol, commandText, folderText(),
                         hostIDs.isEmpty() ? u"global"_s : u"host-specific host scoped"_s};
    searched += tags;
    if (requiresConfirmation)
        searched += protectionWords;
    if (runOnConnect)
        searched += automationWords;
    for (QString &text : searched)
        text = TextFolding::folded(text);
    // Each word needs some searched text containing it, not necessarily the same one: "db prod"
    // matches a snippet tagged db and named prod backup.
    return std::ranges::all_of(words, [&](const QString &word) {
        const QString folded = TextFolding::folded(word);
        return std::ranges::any_of(searched, [&](const QString &text) { return text.contains(folded); });
    });
}

// MARK: Tags and folder

QStringList Snippet::parseTags(const QString &text)
{
    return parseCommaSeparatedTags(text);
}

QStringList Snippet::normalizedTags(const QStringList &tags)
{
    return ::normalizedTags(tags);
}

QString Snippet::folderAndTagsSummary() const
{
    QStringList parts;
    if (folder)
        parts.append(u"Folder: "_s + *folder);
    if (!tags.isEmpty()) {
        QStringList marked;
        for (const QString &tag : tags)
            marked.append(u'#' + tag);
        parts.append(marked.join(u' '));
    }
    // Parts are joined with a middle dot; with neither part the result is empty.
    return parts.join(u" \u00B7 "_s);
}

// MARK: JSON

QJsonObject Snippet::toJson() const
{
    QJsonArray hostArray;
    for (const QUuid &hostID : hostIDs)
        hostArray.append(JsonFields::fromUuid(hostID));
    QJsonObject object{
        {idKey, JsonFields::fromUuid(id)},
        {nameKey, name},
        {symbolKey, symbol},
        {commandTextKey, commandText},
        {tagsKey, QJsonArray::fromStringList(tags)},
        {hostIDsKey, hostArray},
        {requiresConfirmationKey, requiresConfirmation},
        {runOnConnectKey, runOnConnect},
        {modifiedAtKey, JsonFields::fromDate(modifiedAt)},
    };
    if (folder)
        object.insert(folderKey, *folder);
    return object;
}

std::optional<Snippet> Snippet::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    using namespace JsonFields;
    const QJsonObject object = value.toObject();
    Snippet read;
    // The readers run in order and && stops at the first that fails, so later fields are not read
    // and the partly filled snippet is dropped.
    const bool ok = readRequired(object, idKey, uuid, read.id) && readRequired(object, nameKey, string, read.name)
        && readWithDefault(object, symbolKey, string, defaultSymbol, read.symbol)
        && readRequired(object, commandTextKey, string, read.commandText)
        && readOptional(object, folderKey, string, read.folder)
        && readWithDefault(object, tagsKey, stringList, QStringList(), read.tags)
        && readWithDefault(object, hostIDsKey, uuidList, QList<QUuid>(), read.hostIDs)
        && readWithDefault(object, requiresConfirmationKey, boolean, false, read.requiresConfirmation)
        && readWithDefault(object, runOnConnectKey, boolean, false, read.runOnConnect)
        && readWithDefault(object, modifiedAtKey, date, ReferenceDate::distantPast(), read.modifiedAt);
    if (!ok)
        return std::nullopt;
    // Normalising makes read data obey the invariants, e.g. repeated host ids collapse to one.
    return read.normalized();
}

QByteArray Snippet::encodeList(const QList<Snippet> &snippets)
{
    return JsonFields::encodeList(snippets);
}

std::optional<QList<Snippet>> Snippet::decodeList(const QByteArray &bytes)
{
    return JsonFields::decodeList<Snippet>(bytes, &Snippet::fromJson);
}

size_t qHash(const Snippet &snippet, size_t seed)
{
    // Every field that operator== compares is hashed, so equal snippets hash equally.
    seed = qHashMulti(seed, snippet.id, snippet.name, snippet.symbol, snippet.commandText);
    seed = qHashOptional(snippet.folder, seed);
    seed = qHashMulti(seed, snippet.tags, snippet.hostIDs, snippet.requiresConfirmation, snippet.runOnConnect,
                      snippet.modifiedAt);
    return seed;
}

std::optional<QString> Snippet::refusal() const
{
    using namespace TextBounds;
    // The checks are listed name, symbol, commands, folder, tags; an absent folder is checked as
    // empty text.
    return first({nameRefusal(u"name", name), nameRefusal(u"symbol", symbol),
                  lengthRefusal(u"commands", commandText, command),
                  nameRefusal(u"folder", folderText()),
                  TextBounds::listRefusal(u"tags", tags, TextBounds::name, tagCount)});
}

std::optional<QString> Snippet::listRefusal(const QList<Snippet> &snippets)
{
    return TextBounds::firstRecordRefusal(snippets, u"a snippet");
}
