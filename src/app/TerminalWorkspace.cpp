/*
 * Holds the open sessions, the selection, a stored split pair, each session's title number and the
 * set of sessions awaiting an answer, and derives every placement from these on each call. Each
 * change of selection goes through select, which notes the split's focused member so closeSession
 * can bring the split back with that pane. A title number is chosen once at open by
 * freeTitleNumber, and numberedTitle appends it again whenever the terminal sets a new title.
 * Lookups go through findById, so requests naming an id that is not open end without changes.
 */
#include "app/TerminalWorkspace.h"

#include "common/TextFolding.h"

#include <QTextBoundaryFinder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The end offsets of the text's user-perceived characters, up to `limit`
// of them.
QList<qsizetype> graphemeEnds(const QString &text, qsizetype limit)
{
    // Stops after `limit` ends or when the finder returns -1 past the end of the text; "ab" with a
    // limit of 5 gives [1, 2], and a multi-code-unit emoji adds a single end.
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (ends.size() < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        ends.append(next);
    }
    return ends;
}

// The session with that id in the list, or nullptr. On a non-const list the
// iterators detach it from copies that share it, so the result may be
// written through.
template <typename Sessions>
auto findById(Sessions &sessions, const QUuid &id) -> decltype(&*sessions.begin())
{
    // A linear scan; the first session with that id wins.
    const auto found = std::find_if(sessions.begin(), sessions.end(),
                                    [&](const ActiveTerminalSession &session) { return session.id == id; });
    return found == sessions.end() ? nullptr : &*found;
}

} // namespace

bool TerminalWorkspace::sessionExists(const QUuid &id) const
{
    return session(id) != nullptr;
}

const ActiveTerminalSession *TerminalWorkspace::session(const QUuid &id) const
{
    return findById(m_sessions, id);
}

ActiveTerminalSession *TerminalWorkspace::findSession(const QUuid &id)
{
    return findById(m_sessions, id);
}

std::optional<QUuid> TerminalWorkspace::splitFocusSessionID() const
{
    // A selected session is the focus whether or not a split exists; with the Hosts tab selected
    // the last session is used, and with no sessions there is none.
    if (const auto selected = m_selection.sessionID())
        return selected;
    if (m_sessions.isEmpty())
        return std::nullopt;
    return m_sessions.last().id;
}

std::optional<WorkspaceSplitPair> TerminalWorkspace::activeSplitPair() const
{
    if (!m_supportsSplitPanes || !m_splitPair)
        return std::nullopt;
    const WorkspaceSplitPair &pair = *m_splitPair;
    // The stored pair is checked again on every call: a pair naming one id twice, a closed member,
    // or a selection outside the pair turns the split off here without clearing m_splitPair.
    if (pair.leadingID == pair.trailingID || !sessionExists(pair.leadingID) || !sessionExists(pair.trailingID))
        return std::nullopt;
    const auto selected = m_selection.sessionID();
    if (!selected || !pair.contains(*selected))
        return std::nullopt;
    return pair;
}

QList<ActiveTerminalSession> TerminalWorkspace::splitCandidates() const
{
    const auto focus = splitFocusSessionID();
    if (!focus)
        return {};
    QList<ActiveTerminalSession> candidates;
    // Only the focus itself is excluded, so during a split its partner stays a candidate.
    std::copy_if(m_sessions.cbegin(), m_sessions.cend(), std::back_inserter(candidates),
                 [&](const ActiveTerminalSession &session) { return session.id != *focus; });
    return candidates;
}

QString TerminalWorkspace::menuTitle(const ActiveTerminalSession &session) const
{
    // The session itself is skipped by id, so a lone title stays plain; two sessions titled
    // "user@box: ~" on hosts "a" and "b" read "user@box: ~ — a" and "user@box: ~ — b".
    const bool repeated = std::any_of(m_sessions.cbegin(), m_sessions.cend(), [&](const ActiveTerminalSession &other) {
        return other.id != session.id && other.title == session.title;
    });
    return repeated ? session.title + u" \u2014 "_s + session.host.name : session.title;
}

WorkspacePanePlacement::Placement TerminalWorkspace::placement(const QUuid &sessionID) const
{
    using namespace WorkspacePanePlacement;
    // While a split is in force, a session outside it is hidden even if it would otherwise be
    // selected; without one, only the selected session is Full.
    if (const auto pair = activeSplitPair()) {
        if (sessionID == pair->leadingID)
            return Leading;
        if (sessionID == pair->trailingID)
            return Trailing;
        return Hidden;
    }
    return m_selection.isSession(sessionID) ? Full : Hidden;
}

WorkspacePanePlacement::Placement TerminalWorkspace::framePlacement(const QUuid &sessionID) const
{
    using namespace WorkspacePanePlacement;
    const Placement shown = placement(sessionID);
    // Only a session that placement hides can get a different answer, and only while split panes
    // are supported and a pair is stored, whether or not it is in force.
    if (shown != Hidden || !m_supportsSplitPanes || !m_splitPair)
        return shown;
    if (sessionID == m_splitPair->leadingID)
        return Leading;
    if (sessionID == m_splitPair->trailingID)
        return Trailing;
    return Hidden;
}

WorkspacePanePlacement::Placement TerminalWorkspace::hostsPlacement() const
{
    return m_selection.isHosts() ? WorkspacePanePlacement::Full : WorkspacePanePlacement::Hidden;
}

QUuid TerminalWorkspace::openSession(const Host &host, const std::optional<QString> &tmuxSession, bool isNewTmuxSession)
{
    // The number is stored before numberedTitle reads it, and before the append so the new session
    // does not count against itself: opening web-01 twice gives "web-01" with 1 and then "web-01
    // (2)" with 2.
    ActiveTerminalSession session = ActiveTerminalSession::opened(host, tmuxSession, isNewTmuxSession);
    m_titleNumbers.insert(session.id, freeTitleNumber(session.title));
    session.title = numberedTitle(session.title, session.id);
    m_sessions.append(session);
    select(session.id);
    return session.id;
}

void TerminalWorkspace::closeSession(const QUuid &id)
{
    const bool wasSelected = m_selection.isSession(id);
    const auto oldPair = m_splitPair;
    // The title number and the awaiting flag are dropped with the session, so the next
    // freeTitleNumber no longer counts its number.
    m_sessions.removeIf([&](const ActiveTerminalSession &session) { return session.id == id; });
    m_titleNumbers.remove(id);
    m_awaitingAnswer.remove(id);

    const bool pairLostMember = oldPair && oldPair->contains(id);
    // The pair goes when it lost a member or fewer than two sessions remain, which keeps the
    // invariant that a stored pair names two open sessions.
    if (pairLostMember || m_sessions.size() < 2)
        m_splitPair.reset();
    // Closing a session that was not in front leaves the selection as it is.
    if (!wasSelected)
        return;

    if (pairLostMember) {
        const QUuid partner = oldPair->partnerOf(id);
        // The partner is only checked when the closed session was a member of the pair.
        if (sessionExists(partner)) {
            select(partner);
            return;
        }
    }
    // A session opened in front of a split and closed again gives the
    // person back the split as they left it, with the pane they had.
    if (m_splitPair && m_splitPair->contains(m_splitFocusID)) {
        select(m_splitFocusID);
        return;
    }
    // With no sessions left the Hosts tab is selected, keeping the selection valid.
    if (m_sessions.isEmpty())
        m_selection = WorkspaceSelection::hosts();
    else
        select(m_sessions.last().id);
}

void TerminalWorkspace::updateSessionStatus(TerminalSessionStatus status, const QUuid &id)
{
    if (ActiveTerminalSession *session = findSession(id))
        session->status = status;
}

void TerminalWorkspace::setAwaitingAnswer(bool awaiting, const QUuid &id)
{
    // Clearing always removes the id; setting records only open sessions, so a closed session is
    // never marked as waiting.
    if (!awaiting)
        m_awaitingAnswer.remove(id);
    else if (sessionExists(id))
        m_awaitingAnswer.insert(id);
}

QString TerminalWorkspace::stateText(const ActiveTerminalSession &session) const
{
    return isAwaitingAnswer(session.id) ? u"Waiting for Answer"_s : session.statusText();
}

void TerminalWorkspace::updateSessionTitle(const QString &title, const QUuid &id)
{
    if (ActiveTerminalSession *session = findSession(id)) {
        // The fallback is the title the session opened with, and the session's own number is kept
        // either way: the terminal title "vim" on the second web-01 session becomes "vim (2)".
        const QString shown = cleanedTitle(title).value_or(
            ActiveTerminalSession::displayTitle(session->host, session->sessionOverride));
        session->title = numberedTitle(shown, id);
    }
}

void TerminalWorkspace::selectHosts()
{
    m_selection = WorkspaceSelection::hosts();
}

void TerminalWorkspace::selectSession(const QUuid &id)
{
    if (!sessionExists(id))
        return;
    // Selecting a session outside the pair forgets the pair, unlike focusSession, which keeps it.
    if (m_splitPair && !m_splitPair->contains(id))
        m_splitPair.reset();
    select(id);
}

void TerminalWorkspace::splitWithSession(const QUuid &id)
{
    if (!m_supportsSplitPanes)
        return;
    const auto focus = splitFocusSessionID();
    // The focus must exist and differ from `id`, so a pair never names one session twice.
    if (!focus || *focus == id || !sessionExists(*focus) || !sessionExists(id))
        return;
    m_splitPair = WorkspaceSplitPair{*focus, id};
    // The focus is now a member of the pair, so select records it as the split's focused pane.
    select(*focus);
}

void TerminalWorkspace::exitSplit()
{
    m_splitPair.reset();
}

void TerminalWorkspace::focusSession(const QUuid &id)
{
    if (sessionExists(id))
        select(id);
}

void TerminalWorkspace::selectAdjacentTab(int step)
{
    // Place 0 is the Hosts tab, place i the i-th session.
    qsizetype place = 0;
    // If the Hosts tab is selected no row matches and place stays 0.
    for (qsizetype row = 0; row < m_sessions.size(); ++row) {
        if (m_selection.isSession(m_sessions.at(row).id))
            place = row + 1;
    }
    const qsizetype places = m_sessions.size() + 1;
    // The second modulo keeps a negative step in range: with two sessions there are 3 places, and
    // step -1 from the Hosts tab gives ((0 - 1) % 3 + 3) % 3 = 2, the last session.
    const qsizetype next = ((place + step) % places + places) % places;
    if (next == 0)
        selectHosts();
    else
        selectSession(m_sessions.at(next - 1).id);
}

void TerminalWorkspace::focusOtherPane()
{
    const auto pair = activeSplitPair();
    // A split in force always has a selected member, so dereferencing the selection's id is valid
    // here.
    if (pair)
        focusSession(pair->partnerOf(*m_selection.sessionID()));
}

void TerminalWorkspace::select(const QUuid &id)
{
    m_selection = WorkspaceSelection::session(id);
    // Only members of the stored pair update m_splitFocusID, so a session opened in front keeps
    // the old pane for closeSession to return to.
    if (m_splitPair && m_splitPair->contains(id))
        m_splitFocusID = id;
}

int TerminalWorkspace::freeTitleNumber(const QString &title) const
{
    QList<int> taken;
    for (const ActiveTerminalSession &session : m_sessions) {
        // Compares each session's opening title, not its current one, so a title the terminal sets
        // neither frees nor takes a number.
        if (ActiveTerminalSession::displayTitle(session.host, session.sessionOverride) == title)
            taken.append(m_titleNumbers.value(session.id));
    }
    int number = 1;
    // Finds the smallest gap: taken numbers 1 and 3 give 2.
    while (taken.contains(number))
        ++number;
    return number;
}

QString TerminalWorkspace::numberedTitle(const QString &title, const QUuid &id) const
{
    // A missing id reads as 1, and number 1 is never shown.
    const int number = m_titleNumbers.value(id, 1);
    return number > 1 ? title + u" ("_s + QString::number(number) + u')' : title;
}

std::optional<QString> TerminalWorkspace::cleanedTitle(const QString &title)
{
    QString flat = title;
    // Both line-break characters become spaces before trimming, so a title made only of breaks and
    // spaces ends up empty and is absent.
    flat.replace(u'\n', u' ').replace(u'\r', u' ');
    flat = TextFolding::trimmed(flat);
    if (flat.isEmpty())
        return std::nullopt;
    // One more end than titleLimit is enough to tell whether the title is too long without walking
    // all of it: 50 characters give 49 ends, more than 48, so the title keeps the text up to the
    // 45th end plus "…".
    const QList<qsizetype> ends = graphemeEnds(flat, titleLimit + 1);
    if (ends.size() > titleLimit)
        flat = flat.left(ends.at(cutTitleLength - 1)) + u"\u2026"_s;
    return flat;
}
