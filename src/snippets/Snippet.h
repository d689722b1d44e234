#pragma once

#include "common/ReferenceDate.h"
#include "snippets/SnippetPlaceholder.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// A saved command of the snippet library: shell lines that may hold
// "{{name}}" placeholders, with a name, an icon, a folder, tags, a host scope
// and two flags. A plain value; the snippet store keeps the list and its
// file.
//
// Every snippet is made by the normalising constructor, so each one holds:
// a folder is trimmed and never empty, tags are trimmed, non-empty and
// distinct when folded, host ids are distinct, and runOnConnect is only set
// with at least one host.
struct Snippet
{
    Q_GADGET
    QML_VALUE_TYPE(snippet)

    Q_PROPERTY(QUuid id MEMBER id)
    // The id as upper-case text, for QML lists and keys.
    Q_PROPERTY(QString idText READ idText)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString commandText MEMBER commandText)
    // The folder, or an empty text for none.
    Q_PROPERTY(QString folder READ folderText)
    Q_PROPERTY(QStringList tags MEMBER tags)
    Q_PROPERTY(bool requiresConfirmation MEMBER requiresConfirmation)
    Q_PROPERTY(bool runOnConnect MEMBER runOnConnect)

public:
    static const QString defaultSymbol;

    QUuid id;
    QString name;
    QString symbol = defaultSymbol;
    QString commandText;
    std::optional<QString> folder;
    QStringList tags;
    QList<QUuid> hostIDs;
    bool requiresConfirmation = false;
    bool runOnConnect = false;
    QDateTime modifiedAt = ReferenceDate::distantPast();

    Snippet() = default;
    // The normalising constructor: see the invariants above.
    Snippet(QUuid id, QString name, QString symbol, QString commandText, std::optional<QString> folder,
            QStringList tags, QList<QUuid> hostIDs, bool requiresConfirmation, bool runOnConnect,
            QDateTime modifiedAt);

    // The same snippet passed through the normalising constructor.
    Snippet normalized() const;
    // A copy with another command text, normalised.
    Snippet withCommandText(const QString &text) const;

    QString idText() const;
    QString folderText() const { return folder.value_or(QString()); }

    // Placeholders are "{{", optional white space (line breaks included), a
    // name of ASCII letters, digits, "_" and "-" that does not start with a
    // digit or "-", optional white space and "}}". Names are case-sensitive.
    // Every occurrence's name, in text order, repeats kept.
    static QStringList placeholderNames(const QString &commandText);
    // The distinct placeholders of the command text, in order of first use.
    QList<SnippetPlaceholder> placeholders() const;
    // Each occurrence whose name has a value is replaced by that value as it
    // is (no quoting); other occurrences stay as written. Values are not
    // searched again.
    static QString substitutingPlaceholders(const QString &text, const QHash<QString, QString> &values);

    // The lines to type: split at every line feed that is not part of a
    // CR LF pair, each piece trimmed of spaces and tabs (not line breaks),
    // blank pieces dropped, order kept.
    static QStringList commandLines(const QString &commandText);
    // The first control character in the commands other than a tab or a
    // line break; none when there is none. Typed into a terminal it would
    // act as a key (^U erases what came before it on the line), so that what
    // ran would not be what is shown: such commands are not run.
    static std::optional<QChar> controlCharacterIn(const QString &commandText);

    static QList<QUuid> uniqueHostIDs(const QList<QUuid> &ids);
    // Global snippets, and with a host id those scoped to it; list order.
    static QList<Snippet> visible(const QList<Snippet> &snippets, const std::optional<QUuid> &hostID);
    // Scoped to the host, marked to run on connect, unprotected and without
    // placeholders; list order.
    static QList<Snippet> runOnConnectSnippets(const QList<Snippet> &snippets, const std::optional<QUuid> &hostID);

    // Every word of the query occurs, case- and diacritic-insensitively, in
    // one of the snippet's searched texts (name, symbol, command, folder,
    // scope words, tags, protection and automation words).
    bool matches(const QString &query) const;

    // The editor's comma-separated tags, normalised.
    static QStringList parseTags(const QString &text);
    // Trimmed, blanks dropped, a tag dropped when an earlier one folds the
    // same; order kept.
    static QStringList normalizedTags(const QStringList &tags);
    // "Folder: Ops · #db #prod", either part only when present, or "".
    QString folderAndTagsSummary() const;

    // JSON form: one object keyed by field name, "folder" left out when
    // absent. Reading applies the defaults of missing optional keys and fails
    // on a missing "id", "name" or "commandText" or on any mistyped key.
    QJsonObject toJson() const;
    static std::optional<Snippet> fromJson(const QJsonValue &value);
    static QByteArray encodeList(const QList<Snippet> &snippets);
    static std::optional<QList<Snippet>> decodeList(const QByteArray &bytes);
    // Why the snippet cannot be saved nor read (a text past its TextBounds
    // bound), as a clause; nothing when it can. listRefusal: the first of a
    // list's, said of its file.
    std::optional<QString> refusal() const;
    static std::optional<QString> listRefusal(const QList<Snippet> &snippets);

    friend bool operator==(const Snippet &, const Snippet &) = default;
};

size_t qHash(const Snippet &snippet, size_t seed = 0);
