#pragma once

#include "platform/DataFolder.h"
#include "snippets/Snippet.h"
#include "snippets/SnippetRunRecord.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// The one owner of the saved snippets and of the snippet run history. Keeps
// both lists in memory, reads them from "snippets.json" and
// "snippet-history.json" at start-up and writes each file whole after every
// change. Snippets stay in the user's order (file order, new ones last,
// rearranged only by move); the history is newest first and holds at most
// historyLimit records.
//
// Nothing is written at start-up. A file that cannot be read or decoded is
// moved aside and its list starts empty, so the next change never destroys
// it. A failed write keeps the change in memory and is reported to the
// caller; StoreKeeper writes it once it can.
//
// Lives on the main thread; files are written inline.
class StoreKeeper;

class SnippetStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app creates the one snippet store and hands it to its screens.")

public:
    static constexpr int historyLimit = 100;

    // Loads both files from `folder`, creating the folder when missing.
    explicit SnippetStore(const QString &folder = DataFolder::path(), QObject *parent = nullptr);

    const QList<Snippet> &snippets() const { return m_snippets; }
    const QList<SnippetRunRecord> &runHistory() const { return m_runHistory; }
    QString fileName() const { return m_fileName; }
    QString historyFileName() const { return m_historyFileName; }

    // Each returns whether "snippets.json" was written; the list keeps the
    // change either way.
    // Normalises the snippet (modifiedAt untouched), replaces the one with
    // its id in place or appends it.
    bool upsert(const Snippet &snippet);
    // Removes every snippet with the id; an unknown id still rewrites. The id
    // is a copy: callers pass ids of snippets() elements, which the removal frees.
    bool deleteSnippet(QUuid id);
    // A deleted host leaves every snippet's host limit. A snippet limited to
    // that host alone keeps its id: an empty limit would make it run on
    // every host, so it stays limited, to no saved host, until the person
    // edits it. Writes only when a snippet changed.
    Q_INVOKABLE bool forgetHost(const QString &hostIdText);
    // Reorders the shown snippets among the places they already hold in the
    // whole list: the ones at `offsets` go before the one shown at
    // `destination` (or last). Does nothing, and writes nothing, for an empty
    // list or set, a repeated shown id, an id no longer stored, or an id the
    // whole list holds more than once.
    bool move(const QList<Snippet> &shown, const QSet<int> &offsets, int destination);

    // Distinct folders and tags (the first spelling of each folded text), in
    // the locale's order; the editor's suggestions.
    QStringList allFolders() const;
    QStringList allTags() const;
    // The newest records, only of the host when one is given; at most
    // `limit` (none for a negative one).
    QList<SnippetRunRecord> history(const std::optional<QUuid> &hostID, int limit) const;

    // Puts the record first, trims to the limit and saves the history. A
    // failed write is logged: the run happened.
    void recordRun(const SnippetRunRecord &record);
    void trimHistory();

    bool saveSnippets();
    bool saveHistory();
    // Why the last write of "snippets.json" failed, for the person; the
    // caller tells it, so it is not told again.
    QString snippetsSaveFailureReason() const;

Q_SIGNALS:
    void snippetsChanged();
    void runHistoryChanged();

private:
    void load();
    void setSnippets(QList<Snippet> snippets);

    StoreKeeper *m_keeper;
    QString m_folder;
    QString m_fileName;
    QString m_historyFileName;
    QList<Snippet> m_snippets;
    QList<SnippetRunRecord> m_runHistory;
};
