#pragma once

#include "snippets/SnippetRunTrigger.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

struct Host;
struct Snippet;

// One run in the snippet history: which snippet ran on which host, when and
// what started it. Names are kept as they were at the time of the run; the
// record never holds command text or placeholder values.
struct SnippetRunRecord
{
    QUuid id;
    QUuid snippetID;
    QString snippetName;
    QUuid hostID;
    QString hostName;
    QDateTime triggeredAt;
    SnippetRunTrigger trigger = SnippetRunTrigger::picker;

    // A new record for a run starting now: the names trimmed, blank ones as
    // "Untitled Snippet" and "Unknown Host".
    static SnippetRunRecord forRun(const Snippet &snippet, const Host &host, SnippetRunTrigger trigger,
                                   const QDateTime &now);

    // JSON form: every key required; ids as upper-case UUID text, the time
    // as seconds since 2001, the trigger as its raw value.
    QJsonObject toJson() const;
    static std::optional<SnippetRunRecord> fromJson(const QJsonValue &value);
    static QByteArray encodeList(const QList<SnippetRunRecord> &records);
    static std::optional<QList<SnippetRunRecord>> decodeList(const QByteArray &bytes);
    // Why the record cannot be read (a name past TextBounds::name); nothing
    // when it can. listRefusal: the first of a list's, said of its file.
    std::optional<QString> refusal() const;
    static std::optional<QString> listRefusal(const QList<SnippetRunRecord> &records);

    friend bool operator==(const SnippetRunRecord &, const SnippetRunRecord &) = default;
};

size_t qHash(const SnippetRunRecord &record, size_t seed = 0);
