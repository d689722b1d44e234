/*
 * Holds the snippet list and the run history, loads both through the shared StoreKeeper when
 * constructed, and rewrites the whole affected file after each change. Each snippet change builds
 * a modified copy of the list, publishes it through setSnippets, which emits snippetsChanged, and
 * then saves. Listeners therefore see the change even when the write fails, and the bool result
 * reports the failure. The history is sorted newest first on load, grows by prepend and is cut to
 * historyLimit.
 */
#include "snippets/SnippetStore.h"

#include "common/StringExtensions.h"
#include "common/TextFolding.h"
#include "common/UuidText.h"
#include "platform/StoreKeeper.h"
#include "stores/StoreProblemText.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The first spelling of each folded name, in the locale's order.
QStringList distinctSorted(const QStringList &names)
{
    // Dedupes on the folded text and keeps the first spelling seen. For example, "deploy",
    // "Deploy", "Build" gives "Build", "deploy" once sorted.
    QStringList result;
    QSet<QString> seen;
    for (const QString &name : names) {
        const QString key = TextFolding::folded(name);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append(name);
    }
    sortStringsLocalizedCaseInsensitive(result);
    return result;
}

// The shown list with the elements at `offsets` (in their order) placed
// before the element at `destination`, or last.
QList<Snippet> reordered(const QList<Snippet> &shown, const QSet<int> &offsets, int destination)
{
    // The moved elements keep their ascending index order. Example: shown A B C D, offsets {3},
    // destination 1. rest becomes A B C, and insertAt is 1, because only A lies before index 1.
    // The result is A D B C. A destination equal to the size puts the moved elements last.
    QList<Snippet> moved;
    QList<Snippet> rest;
    qsizetype insertAt = 0;
    for (int index = 0; index < shown.size(); ++index) {
        if (offsets.contains(index)) {
            moved.append(shown[index]);
            continue;
        }
        rest.append(shown[index]);
        if (index < destination)
            insertAt = rest.size();
    }
    QList<Snippet> result = rest.mid(0, insertAt);
    result += moved;
    result += rest.mid(insertAt);
    return result;
}

} // namespace

SnippetStore::SnippetStore(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_keeper(StoreKeeper::shared())
    , m_folder(folder)
    , m_fileName(QDir(folder).filePath(u"snippets.json"_s))
    , m_historyFileName(QDir(folder).filePath(u"snippet-history.json"_s))
{
    load();
}

void SnippetStore::load()
{
    if (auto snippets = m_keeper->load(m_fileName, &Snippet::decodeList, &Snippet::listRefusal))
        m_snippets = std::move(*snippets);
    if (auto history = m_keeper->load(m_historyFileName, &SnippetRunRecord::decodeList, &SnippetRunRecord::listRefusal)) {
        // The stable sort puts the newest first and keeps file order among equal times. The trim
        // then drops the oldest records past historyLimit.
        std::ranges::stable_sort(*history, std::greater{}, &SnippetRunRecord::triggeredAt);
        m_runHistory = std::move(*history);
        trimHistory();
    }
}

void SnippetStore::setSnippets(QList<Snippet> snippets)
{
    m_snippets = std::move(snippets);
    Q_EMIT snippetsChanged();
}

bool SnippetStore::upsert(const Snippet &snippet)
{
    // The lookup uses the normalised id. A snippet already stored keeps its position in the list.
    const Snippet normalized = snippet.normalized();
    QList<Snippet> snippets = m_snippets;
    const auto existing = std::ranges::find(snippets, normalized.id, &Snippet::id);
    if (existing != snippets.end())
        *existing = normalized;
    else
        snippets.append(normalized);
    setSnippets(std::move(snippets));
    return saveSnippets();
}

bool SnippetStore::deleteSnippet(QUuid id)
{
    QList<Snippet> snippets = m_snippets;
    snippets.removeIf([&](const Snippet &snippet) { return snippet.id == id; });
    setSnippets(std::move(snippets));
    return saveSnippets();
}

bool SnippetStore::forgetHost(const QString &hostIdText)
{
    // Text that does not parse as an id changes nothing and reports success, since nothing needed
    // writing.
    const std::optional<QUuid> hostID = UuidText::parse(hostIdText);
    if (!hostID)
        return true;
    QList<Snippet> snippets = m_snippets;
    bool changed = false;
    for (Snippet &snippet : snippets) {
        // A snippet with fewer than two host ids is skipped. Example: {web, db} with db forgotten
        // becomes {web}, while {db} alone stays {db}.
        if (snippet.hostIDs.size() < 2 || !snippet.hostIDs.contains(*hostID))
            continue;
        snippet.hostIDs.removeAll(*hostID);
        snippet = snippet.normalized();
        changed = true;
    }
    if (!changed)
        return true;
    setSnippets(std::move(snippets));
    return saveSnippets();
}

bool SnippetStore::move(const QList<Snippet> &shown, const QSet<int> &offsets, int destination)
{
    // Out-of-range input does nothing and returns true. A destination equal to shown.size() is
    // allowed and means last.
    if (shown.isEmpty() || offsets.isEmpty() || destination < 0 || destination > shown.size())
        return true;
    if (std::ranges::any_of(offsets, [&](int offset) { return offset < 0 || offset >= shown.size(); }))
        return true;
    QSet<QUuid> shownIDs;
    for (const Snippet &snippet : shown) {
        // A repeated id, or one stored twice (a damaged file), would make the
        // walk below hand out more shown snippets than there are.
        const auto stored = std::ranges::count(m_snippets, snippet.id, &Snippet::id);
        if (shownIDs.contains(snippet.id) || stored != 1)
            return true;
        shownIDs.insert(snippet.id);
    }
    // Shown snippets keep the slots they hold in the whole list; only which of them fills each
    // slot changes. Example: stored A X B Y C, shown A B C reordered to C A B, gives C X A Y B,
    // with X and Y untouched.
    const QList<Snippet> order = reordered(shown, offsets, destination);
    QList<Snippet> snippets = m_snippets;
    qsizetype cursor = 0;
    for (Snippet &snippet : snippets) {
        if (shownIDs.contains(snippet.id))
            snippet = order[cursor++];
    }
    setSnippets(std::move(snippets));
    return saveSnippets();
}

QStringList SnippetStore::allFolders() const
{
    QStringList folders;
    for (const Snippet &snippet : m_snippets) {
        if (snippet.folder)
            folders.append(*snippet.folder);
    }
    return distinctSorted(folders);
}

QStringList SnippetStore::allTags() const
{
    QStringList tags;
    for (const Snippet &snippet : m_snippets)
        tags += snippet.tags;
    return distinctSorted(tags);
}

// The history is already newest first, so the first matches are the newest. The limit is checked
// before the host test, so the loop stops once enough are found. std::max turns a negative limit
// into zero, which returns nothing.
QList<SnippetRunRecord> SnippetStore::history(const std::optional<QUuid> &hostID, int limit) const
{
    QList<SnippetRunRecord> records;
    for (const SnippetRunRecord &record : m_runHistory) {
        if (records.size() >= std::max(limit, 0))
            break;
        if (!hostID || record.hostID == *hostID)
            records.append(record);
    }
    return records;
}

void SnippetStore::recordRun(const SnippetRunRecord &record)
{
    // prepend keeps the list newest first only if records arrive in time order, since nothing is
    // sorted here.
    m_runHistory.prepend(record);
    Q_EMIT runHistoryChanged();
    trimHistory();
    // A failure is the keeper's to tell: the run happened.
    saveHistory();
}

void SnippetStore::trimHistory()
{
    // The list is newest first, so the resize drops the oldest records.
    if (m_runHistory.size() <= historyLimit)
        return;
    m_runHistory.resize(historyLimit);
    Q_EMIT runHistoryChanged();
}

bool SnippetStore::saveSnippets()
{
    return m_keeper->save(m_fileName, tr("your snippets"), Snippet::encodeList(m_snippets));
}

bool SnippetStore::saveHistory()
{
    return m_keeper->save(m_historyFileName, tr("your snippet history"), SnippetRunRecord::encodeList(m_runHistory));
}

QString SnippetStore::snippetsSaveFailureReason() const
{
    return StoreProblemText::toldFailure(*m_keeper, m_fileName);
}
