/*
 * Tests the terminal workspace by running it through sequences of opens, closes, selections and
 * splits and comparing a one-line text rendering of the resulting state. A Driver owns a workspace
 * and maps letter names to session ids both ways, so steps can name sessions by letter. Its
 * describe() writes out the tab order, the selection, the stored and in-force split pairs, and
 * each pane's shown and laid-out placement. Parameterised scenarios run their steps on a Driver
 * set to regular or compact width and compare describe() with an expected string. Further tests
 * cover split candidates, title numbering and cleaning, dropped late reports, menu titles and pane
 * frame geometry.
 */
#include "app/TerminalWorkspace.h"
#include "support/HostFixtures.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Drives a workspace with sessions named by letters: open("A") opens a
// session on host "A"; the other calls take those letters instead of ids.
class Driver
{
public:
    // Public so steps can call workspace methods that take no session, such as selectHosts or
    // exitSplit, directly.
    TerminalWorkspace workspace;

    void open(const QString &name, const std::optional<QString> &tmux = std::nullopt)
    {
        // The host number is one more than the count of names opened so far, so each open gets a
        // distinct host: A is host 1, B host 2, C host 3. Closing does not remove names, so a
        // later open never reuses a number.
        const QUuid id = workspace.openSession(testHost(uint(m_names.size() + 1), name), tmux);
        // Both maps are filled so describe() can turn ids into letters and steps can turn letters
        // into ids. Entries stay after a close, so a closed session's letter still resolves to its
        // old id.
        m_names.insert(id, name);
        m_ids.insert(name, id);
    }
    void openAll(const QString &letters)
    {
        for (const QChar letter : letters)
            open(QString(letter));
    }
    // An unknown letter gets a freshly made uuid that matches no session. The "Z" steps rely on
    // this to pass an id the workspace has never seen.
    QUuid id(const QString &name) const { return m_ids.value(name, QUuid::createUuid()); }
    // An id the driver did not open renders as "?", so a stray id shows up in the compared string
    // instead of failing the lookup.
    QString name(const QUuid &id) const { return m_names.value(id, u"?"_s); }

    void close(const QString &name) { workspace.closeSession(id(name)); }
    void select(const QString &name) { workspace.selectSession(id(name)); }
    void focus(const QString &name) { workspace.focusSession(id(name)); }
    void split(const QString &name) { workspace.splitWithSession(id(name)); }

    // Everything a screen shows, in one line:
    // "A,B,C sel=B pair=B|C active=B|C hosts=- A=- B=L C=R". A hidden pane
    // laid out as a half of the split adds its half in lower case ("A=-l").
    QString describe() const
    {
        QStringList sessions;
        // The Hosts tab's placement is written first, before any session's.
        QStringList placements{u"hosts="_s + code(workspace.hostsPlacement())};
        for (const ActiveTerminalSession &session : workspace.sessions()) {
            sessions << name(session.id);
            // Shown placement is what the screen displays now; the frame placement is the half a
            // pane is laid out in, which can differ for a hidden member of a stored pair.
            const WorkspacePanePlacement::Placement shown = workspace.placement(session.id);
            const WorkspacePanePlacement::Placement laidOut = workspace.framePlacement(session.id);
            // The lower-case suffix appears only when the two placements differ. For example, a
            // hidden pane laid out on the left renders as "A=-l", while "B=L" means shown and laid
            // out on the left.
            placements << name(session.id) + u'=' + code(shown)
                    + (laidOut == shown ? QString() : code(laidOut).toLower());
        }
        // The selection has no session id while the Hosts tab is selected, which renders as
        // "sel=hosts".
        const auto selected = workspace.selection().sessionID();
        // With no sessions the joined list is empty, so the expected string starts with a space.
        return sessions.join(u',') + u" sel="_s + (selected ? name(*selected) : u"hosts"_s) + u" pair="_s
               + pair(workspace.splitPair()) + u" active="_s + pair(workspace.activeSplitPair()) + u' '
               + placements.join(u' ');
    }

private:
    static QString code(WorkspacePanePlacement::Placement placement)
    {
        // Indexed by the placement's integer value, so the order of these codes must match the
        // order of the Placement enum values.
        static const QStringList codes{u"-"_s, u"F"_s, u"L"_s, u"R"_s};
        return codes.at(placement);
    }
    QString pair(const std::optional<WorkspaceSplitPair> &pair) const
    {
        // Renders the pair as leading|trailing, or "-" when there is none.
        return pair ? name(pair->leadingID) + u'|' + name(pair->trailingID) : u"-"_s;
    }

    QHash<QUuid, QString> m_names;
    QHash<QString, QUuid> m_ids;
};

// One row of the scenario table: the name becomes the test's suffix, regularWidth decides whether
// split panes are allowed, steps acts on a fresh Driver, and expected is the describe() output
// afterwards.
struct Scenario
{
    const char *name;
    bool regularWidth;
    std::function<void(Driver &)> steps;
    const char *expected;
};

class WorkspaceScenario : public ::testing::TestWithParam<Scenario>
{
};

TEST_P(WorkspaceScenario, EndsAsExpected)
{
    Driver driver;
    // Width is set before any step, so split calls inside the steps see it.
    driver.workspace.setSupportsSplitPanes(GetParam().regularWidth);
    GetParam().steps(driver);
    EXPECT_EQ(driver.describe(), QString::fromUtf8(GetParam().expected));
}

// Three sessions A, B and C, then B on the left and C on the right with C
// focused.
void splitBAndCFocusC(Driver &d)
{
    d.openAll(u"ABC"_s);
    d.select(u"B"_s);
    d.split(u"C"_s);
    d.focus(u"C"_s);
}

const Scenario scenarios[] = {
    // Opening and closing.
    {"StartsOnTheHostsTab", true, [](Driver &) {}, " sel=hosts pair=- active=- hosts=F"},
    {"OpenAppendsAndSelects", true, [](Driver &d) { d.openAll(u"AB"_s); },
     "A,B sel=B pair=- active=- hosts=- A=- B=F"},
    {"CloseSelectedSelectsLastNotNeighbour", true,
     [](Driver &d) {
         d.openAll(u"ABC"_s);
         d.select(u"A"_s);
         // A was selected and is closed; the selection moves to the last session, C, rather than
         // to neighbour B.
         d.close(u"A"_s);
     },
     "B,C sel=C pair=- active=- hosts=- B=- C=F"},
    {"CloseOnlySessionShowsHosts", true,
     [](Driver &d) {
         d.open(u"A"_s);
         d.close(u"A"_s);
     },
     " sel=hosts pair=- active=- hosts=F"},
    {"CloseUnselectedKeepsSelection", true,
     [](Driver &d) {
         d.openAll(u"ABC"_s);
         d.select(u"A"_s);
         d.close(u"B"_s);
     },
     "A,C sel=A pair=- active=- hosts=- A=F C=-"},
    {"CloseUnknownChangesNothing", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.close(u"Z"_s);
     },
     "A,B sel=B pair=- active=- hosts=- A=- B=F"},
    {"CloseWhileHostsSelectedKeepsHosts", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.workspace.selectHosts();
         d.close(u"B"_s);
     },
     "A sel=hosts pair=- active=- hosts=F A=-"},

    // Closing during a split.
    {"CloseFocusedSplitMemberShowsPartnerAlone", true,
     [](Driver &d) {
         splitBAndCFocusC(d);
         // C, the focused member, closes and its partner B is shown full and selected.
         d.close(u"C"_s);
     },
     "A,B sel=B pair=- active=- hosts=- A=- B=F"},
    {"CloseOutsideSplitKeepsIt", true,
     [](Driver &d) {
         splitBAndCFocusC(d);
         d.close(u"A"_s);
     },
     "B,C sel=C pair=B|C active=B|C hosts=- B=L C=R"},
    {"CloseUnfocusedSplitMemberEndsSplit", true,
     [](Driver &d) {
         splitBAndCFocusC(d);
         // B, the unfocused member, closes; C stays selected and is shown full with no pair.
         d.close(u"B"_s);
     },
     "A,C sel=C pair=- active=- hosts=- A=- C=F"},
    // A session opened over a split and closed again: the split comes back
    // with the pane the person had, whichever is left and whichever last.
    {"ClosingASessionOpenedOverTheSplitGivesBackTheRightPane", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.split(u"A"_s);
         d.focus(u"A"_s);
         // Going to Hosts and opening C leaves the pair B|A stored; closing C brings it back with
         // A, the pane last focused, selected.
         d.workspace.selectHosts();
         d.open(u"C"_s);
         d.close(u"C"_s);
     },
     "A,B sel=A pair=B|A active=B|A hosts=- A=R B=L"},
    {"ClosingASessionOpenedOverTheSplitGivesBackTheLeftPane", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.select(u"A"_s);
         d.split(u"B"_s);
         d.open(u"C"_s);
         d.close(u"C"_s);
     },
     "A,B sel=A pair=A|B active=A|B hosts=- A=L B=R"},
    {"ClosingASessionOpenedOverTheSplitPassesOverALaterSession", true,
     [](Driver &d) {
         d.openAll(u"ABC"_s);
         d.select(u"A"_s);
         d.split(u"B"_s);
         d.focus(u"B"_s);
         d.open(u"D"_s);
         // Closing D goes back to B, the pair's focused pane, and not to C, the last session in
         // the list.
         d.close(u"D"_s);
     },
     "A,B,C sel=B pair=A|B active=A|B hosts=- A=L B=R C=-"},
    {"CloseSplitMemberFromHostsForgetsPair", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.split(u"A"_s);
         d.workspace.selectHosts();
         // Closing a pair member while on Hosts drops the pair, so selecting B later shows it
         // alone.
         d.close(u"A"_s);
         d.open(u"C"_s);
         d.select(u"B"_s);
     },
     "B,C sel=B pair=- active=- hosts=- B=F C=-"},

    // Splitting.
    {"SplitFromHostsKeepsLastSessionOnTheLeft", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.workspace.selectHosts();
         // From Hosts, the last session B takes the left half and the split session A the right.
         d.split(u"A"_s);
     },
     "A,B sel=B pair=B|A active=B|A hosts=- A=R B=L"},
    {"SplitFromHostsWithThreeSessions", true,
     [](Driver &d) {
         d.openAll(u"ABC"_s);
         d.workspace.selectHosts();
         d.split(u"B"_s);
     },
     "A,B,C sel=C pair=C|B active=C|B hosts=- A=- B=R C=L"},
    {"SplitReplacesTheEarlierPair", true,
     [](Driver &d) {
         d.openAll(u"ABC"_s);
         d.select(u"A"_s);
         d.split(u"B"_s);
         d.focus(u"B"_s);
         d.split(u"C"_s);
     },
     "A,B,C sel=B pair=B|C active=B|C hosts=- A=- B=L C=R"},
    {"SplitWithRightPaneFromLeftKeepsPair", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.select(u"A"_s);
         d.split(u"B"_s);
         // Splitting with the session already on the right while the left is selected leaves the
         // pair as it was.
         d.split(u"B"_s);
     },
     "A,B sel=A pair=A|B active=A|B hosts=- A=L B=R"},
    {"SplitWithLeftPaneFromRightSwaps", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.select(u"A"_s);
         d.split(u"B"_s);
         d.focus(u"B"_s);
         // From the right pane, splitting with the left pane swaps the halves: B moves left and A
         // right.
         d.split(u"A"_s);
     },
     "A,B sel=B pair=B|A active=B|A hosts=- A=R B=L"},
    {"SplitWithItselfChangesNothing", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.split(u"B"_s);
     },
     "A,B sel=B pair=- active=- hosts=- A=- B=F"},
    {"SplitWithClosedSessionChangesNothing", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.split(u"Z"_s);
     },
     "A,B sel=B pair=- active=- hosts=- A=- B=F"},
    {"SplitAtCompactWidthChangesNothing", false,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         // At compact width the split call has no effect.
         d.split(u"A"_s);
     },
     "A,B sel=B pair=- active=- hosts=- A=- B=F"},

    // Selection and focus with a stored split.
    {"SelectOutsidePairForgetsIt", true,
     [](Driver &d) {
         d.openAll(u"ABC"_s);
         d.select(u"A"_s);
         d.split(u"B"_s);
         d.select(u"C"_s);
         // Selecting C, outside the pair, forgets the pair, so selecting A afterwards shows it
         // full.
         d.select(u"A"_s);
     },
     "A,B,C sel=A pair=- active=- hosts=- A=F B=- C=-"},
    {"HostsKeepsPairAndMemberBringsItBack", true,
     [](Driver &d) {
         d.openAll(u"ABC"_s);
         d.select(u"A"_s);
         d.split(u"B"_s);
         d.workspace.selectHosts();
         d.select(u"B"_s);
     },
     "A,B,C sel=B pair=A|B active=A|B hosts=- A=L B=R C=-"},
    {"StoredPairIsNotInForceOnHosts", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.select(u"A"_s);
         d.split(u"B"_s);
         // The pair stays stored on Hosts but is not in force: A and B are hidden while still laid
         // out as left and right.
         d.workspace.selectHosts();
     },
     "A,B sel=hosts pair=A|B active=- hosts=F A=-l B=-r"},
    {"OpenDuringSplitShowsNewAloneUntilMemberSelected", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.select(u"A"_s);
         d.split(u"B"_s);
         // The new session C is shown alone while the pair stays stored with its panes hidden.
         d.open(u"C"_s);
     },
     "A,B,C sel=C pair=A|B active=- hosts=- A=-l B=-r C=F"},
    {"FocusKeepsTheSplit", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.select(u"A"_s);
         d.split(u"B"_s);
         d.focus(u"B"_s);
     },
     "A,B sel=B pair=A|B active=A|B hosts=- A=L B=R"},
    {"FocusOfClosedSessionChangesNothing", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.focus(u"Z"_s);
     },
     "A,B sel=B pair=- active=- hosts=- A=- B=F"},
    {"ExitSplitKeepsSelection", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.select(u"A"_s);
         d.split(u"B"_s);
         d.focus(u"B"_s);
         d.workspace.exitSplit();
     },
     "A,B sel=B pair=- active=- hosts=- A=- B=F"},

    // Moving through the tabs and panes by keys.
    {"NextTabWrapsThroughTheHostsTab", true,
     [](Driver &d) {
         d.openAll(u"ABC"_s);
         d.workspace.selectAdjacentTab(1);
         // From C, the first step wraps to the Hosts tab and the second to A.
         d.workspace.selectAdjacentTab(1);
     },
     "A,B,C sel=A pair=- active=- hosts=- A=F B=- C=-"},
    {"PreviousTabFromTheHostsTabIsTheLastSession", true,
     [](Driver &d) {
         d.openAll(u"ABC"_s);
         d.select(u"A"_s);
         d.workspace.selectAdjacentTab(-1);
         // From A, the first step back reaches Hosts and the second wraps to C.
         d.workspace.selectAdjacentTab(-1);
     },
     "A,B,C sel=C pair=- active=- hosts=- A=- B=- C=F"},
    {"NextTabIntoTheSplitKeepsIt", true,
     [](Driver &d) {
         d.openAll(u"ABC"_s);
         d.select(u"A"_s);
         d.split(u"B"_s);
         d.workspace.selectAdjacentTab(1);
     },
     "A,B,C sel=B pair=A|B active=A|B hosts=- A=L B=R C=-"},
    {"NextTabOutOfTheSplitEndsItAsItsChipDoes", true,
     [](Driver &d) {
         d.openAll(u"ABC"_s);
         d.select(u"A"_s);
         d.split(u"B"_s);
         // Two steps from A skip past pair member B and land on C, which ends the split as
         // selecting C's tab does.
         d.workspace.selectAdjacentTab(2);
     },
     "A,B,C sel=C pair=- active=- hosts=- A=- B=- C=F"},
    {"OtherPaneMovesTheFocusAndKeepsTheSplit", true,
     [](Driver &d) {
         splitBAndCFocusC(d);
         d.workspace.focusOtherPane();
     },
     "A,B,C sel=B pair=B|C active=B|C hosts=- A=- B=L C=R"},
    {"OtherPaneWithoutASplitInForceChangesNothing", true,
     [](Driver &d) {
         splitBAndCFocusC(d);
         d.workspace.selectHosts();
         // With the pair not in force on Hosts, moving to the other pane leaves everything as it
         // was.
         d.workspace.focusOtherPane();
     },
     "A,B,C sel=hosts pair=B|C active=- hosts=F A=- B=-l C=-r"},

    // Width changes keep the pair.
    {"CompactWidthHidesStoredSplit", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.select(u"A"_s);
         d.split(u"B"_s);
         // Compact width hides the split but keeps the pair stored, so it can come back.
         d.workspace.setSupportsSplitPanes(false);
     },
     "A,B sel=A pair=A|B active=- hosts=- A=F B=-"},
    {"RegularWidthAgainShowsStoredSplit", true,
     [](Driver &d) {
         d.openAll(u"AB"_s);
         d.select(u"A"_s);
         d.split(u"B"_s);
         d.workspace.setSupportsSplitPanes(false);
         d.focus(u"B"_s);
         // Focusing B while at compact width, then returning to regular width, brings the stored
         // pair back with B selected.
         d.workspace.setSupportsSplitPanes(true);
     },
     "A,B sel=B pair=A|B active=A|B hosts=- A=L B=R"},
};

// The name generator turns each Scenario's name into the test name, so scenario names must be
// unique and valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Operations, WorkspaceScenario, ::testing::ValuesIn(scenarios),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TerminalWorkspace, SplitFocusAndCandidatesFollowTheSelection)
{
    Driver d;
    d.workspace.setSupportsSplitPanes(true);
    // With no sessions there is no split focus and there are no candidates.
    EXPECT_FALSE(d.workspace.splitFocusSessionID());
    EXPECT_TRUE(d.workspace.splitCandidates().isEmpty());

    d.openAll(u"ABC"_s);
    d.workspace.selectHosts();
    // From the Hosts tab the last session is the focus.
    EXPECT_EQ(d.workspace.splitFocusSessionID(), d.id(u"C"_s));
    const auto names = [&] {
        QStringList names;
        for (const ActiveTerminalSession &session : d.workspace.splitCandidates())
            names << d.name(session.id);
        return names.join(u',');
    };
    EXPECT_EQ(names(), u"A,B"_s);

    // During a split the session on the right stays a candidate.
    d.select(u"B"_s);
    // B is selected and takes the left half, with A on the right; A is still listed as a candidate
    // alongside C.
    d.split(u"A"_s);
    EXPECT_EQ(d.workspace.splitFocusSessionID(), d.id(u"B"_s));
    EXPECT_EQ(names(), u"A,C"_s);
}

TEST(TerminalWorkspace, OpenedSessionsAreIndependentAndTitledAfterHostAndTmux)
{
    struct Row {
        std::optional<QString> tmux;
        QString title;
    };
    const Row rows[] = {
        {std::nullopt, u"web"_s},
        // Told apart from the first.
        {u""_s, u"web (2)"_s},
        {u"main"_s, u"web \u00B7 main"_s},
    };
    TerminalWorkspace workspace;
    // Every row opens the same host, so only the tmux override tells their titles apart.
    for (const Row &row : rows)
        workspace.openSession(testHost(1, u"web"_s), row.tmux);

    const QList<ActiveTerminalSession> &sessions = workspace.sessions();
    ASSERT_EQ(sessions.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sessions.at(i).title, rows[i].title) << i;
        // The override is kept as given: absent stays absent, empty stays empty.
        EXPECT_EQ(sessions.at(i).sessionOverride, rows[i].tmux) << i;
        EXPECT_EQ(sessions.at(i).status, TerminalSessionStatus::connecting);
        EXPECT_EQ(sessions.at(i).host.id, testHostId(1));
    }
    // The same host opened again is a session of its own.
    EXPECT_NE(sessions.at(0).id, sessions.at(1).id);
    EXPECT_NE(sessions.at(1).id, sessions.at(2).id);
}

// Sessions that open with the same title are numbered from the second on;
// each keeps its number while open, through the titles its terminal sets,
// and a number set free is taken again.
TEST(TerminalWorkspace, SessionsOpenedWithTheSameTitleAreToldApart)
{
    TerminalWorkspace workspace;
    const auto open = [&](uint host, const QString &name, const std::optional<QString> &tmux = std::nullopt) {
        return workspace.openSession(testHost(host, name), tmux);
    };
    const auto title = [&](const QUuid &id) { return workspace.session(id)->title.toStdString(); };
    const QUuid first = open(1, u"web-01"_s);
    const QUuid second = open(1, u"web-01"_s);
    const QUuid attached = open(1, u"web-01"_s, u"main"_s);
    // Another saved host of the same name reads the same in a tab.
    const QUuid namesake = open(2, u"web-01"_s);
    const QUuid other = open(3, u"db"_s);
    EXPECT_EQ(title(first), "web-01");
    EXPECT_EQ(title(second), "web-01 (2)");
    EXPECT_EQ(title(attached), "web-01 \u00B7 main");
    EXPECT_EQ(title(namesake), "web-01 (3)");
    EXPECT_EQ(title(other), "db");

    // A title set by the terminal keeps the session's number; a blank title brings back the
    // opening title, still numbered.
    workspace.updateSessionTitle(u"vim"_s, namesake);
    EXPECT_EQ(title(namesake), "vim (3)");
    workspace.updateSessionTitle(u"  "_s, namesake);
    EXPECT_EQ(title(namesake), "web-01 (3)");

    // Closing the second session frees number 2, which the next open of that title takes, while
    // namesake keeps its 3.
    workspace.closeSession(second);
    const QUuid again = open(1, u"web-01"_s);
    EXPECT_EQ(title(again), "web-01 (2)");
    EXPECT_EQ(title(namesake), "web-01 (3)") << "an open session kept its number";
    workspace.closeSession(first);
    // Once the first session closes, the plain unnumbered title is free again for the next open.
    EXPECT_EQ(title(open(1, u"web-01"_s)), "web-01");
}

TEST(TerminalWorkspace, CleansTitles)
{
    const QString fortyEight(48, u'x');
    // Two code points, each a surrogate pair in UTF-16, forming a single character.
    const QString thumbs = u"\U0001F44D\U0001F3FD"_s; // one character, four UTF-16 units
    struct Row {
        QString title;
        std::optional<QString> cleaned;
    };
    // Rows pair a raw title with its cleaned form; nullopt means nothing is left after cleaning.
    // Forty-eight characters pass unchanged, while forty-nine are cut to forty-five followed by an
    // ellipsis, forty-six characters in all.
    const Row rows[] = {
        {u"  vim  "_s, u"vim"_s},
        {u"top\r\nhtop"_s, u"top  htop"_s},
        {u"a\nb\rc"_s, u"a b c"_s},
        {u" \t\r\n "_s, std::nullopt},
        {u""_s, std::nullopt},
        {fortyEight, fortyEight},
        {fortyEight + u'y', QString(45, u'x') + u"\u2026"_s},
        // Characters, not UTF-16 units: 48 emoji stay whole, 49 are cut to 45.
        {thumbs.repeated(48), thumbs.repeated(48)},
        {thumbs.repeated(49), thumbs.repeated(45) + u"\u2026"_s},
        // The limit applies after trimming.
        {u"   "_s + fortyEight + u"   "_s, fortyEight},
    };
    for (const Row &row : rows)
        EXPECT_EQ(TerminalWorkspace::cleanedTitle(row.title), row.cleaned) << row.title.toStdString();
}

TEST(TerminalWorkspace, TitleAndStatusReportsChangeOnlyOpenSessions)
{
    Driver d;
    d.openAll(u"AB"_s);
    d.workspace.updateSessionTitle(u"vim\r\n"_s, d.id(u"B"_s));
    // A cleared title gives the session back the one it opened with.
    d.workspace.updateSessionTitle(u" \n "_s, d.id(u"B"_s));
    d.workspace.updateSessionTitle(u"vim\r\n"_s, d.id(u"A"_s));
    d.workspace.updateSessionStatus(TerminalSessionStatus::connected, d.id(u"B"_s));
    // Late reports from a session already closed are dropped.
    const TerminalWorkspace before = d.workspace;
    d.workspace.updateSessionTitle(u"late"_s, QUuid::createUuid());
    d.workspace.updateSessionStatus(TerminalSessionStatus::closing, QUuid::createUuid());

    EXPECT_EQ(d.workspace.sessions(), before.sessions());
    EXPECT_EQ(d.workspace.session(d.id(u"A"_s))->title, u"vim"_s);
    EXPECT_EQ(d.workspace.session(d.id(u"A"_s))->status, TerminalSessionStatus::connecting);
    // B's title was set and then cleared, so it goes back to "B", the name it opened with.
    EXPECT_EQ(d.workspace.session(d.id(u"B"_s))->title, u"B"_s);
    EXPECT_EQ(d.workspace.session(d.id(u"B"_s))->status, TerminalSessionStatus::connected);
}

TEST(WorkspacePanePlacement, Frames)
{
    using namespace WorkspacePanePlacement;
    struct Row {
        Placement placement;
        QSizeF area;
        QRectF frame;
    };
    // In the expected frames the gap is 7 pixels wide: for width 1001 the halves are 497 wide, 497
    // + 7 + 497 = 1001; for width 800 the left half is 396 and the right 397, 396 + 7 + 397 = 800.
    const Row rows[] = {
        {Full, {1001, 500}, {0, 0, 1001, 500}},
        // Hidden panes keep the whole area, so their terminals keep their size.
        {Hidden, {1001, 500}, {0, 0, 1001, 500}},
        {Leading, {1001, 500}, {0, 0, 497, 500}},
        {Trailing, {1001, 500}, {504, 0, 497, 500}},
        // Halves start on whole pixels; the right one takes the odd pixel.
        {Leading, {800, 600}, {0, 0, 396, 600}},
        {Trailing, {800, 600}, {403, 0, 397, 600}},
        // Each half ends at the gap: the divider's grip, as wide as the gap,
        // lies between them and over neither.
        {Leading, {375, 600}, {0, 0, 184, 600}},
        {Trailing, {375, 600}, {191, 0, 184, 600}},
        // Negative sizes count as nothing.
        {Full, {-5, -1}, {0, 0, 0, 0}},
        {Trailing, {0, 10}, {7, 0, 0, 10}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(frame(row.placement, row.area), row.frame) << row.placement << ' ' << row.area.width();
    // The divider fills the gap between the halves.
    for (const QSizeF area : {QSizeF(800, 600), QSizeF(1001, 600), QSizeF(375, 600)}) {
        // QRectF::right() is x plus width, so the left half ends where the gap begins and the
        // right half starts one gap width later.
        EXPECT_EQ(frame(Leading, area).right(), splitGapX(area)) << area.width();
        EXPECT_EQ(frame(Trailing, area).left(), splitGapX(area) + splitGap) << area.width();
    }
    EXPECT_EQ(splitGapX({800, 600}), 396);
    EXPECT_EQ(splitGapX({1001, 600}), 497);
    // A negative width gives a gap start of 0.
    EXPECT_EQ(splitGapX({-3, 600}), 0);
}

} // namespace

TEST(TerminalWorkspace, MenuTitlesNameTheHostWhereTerminalTitlesRepeat)
{
    Driver d;
    d.openAll(u"ABC"_s);
    d.workspace.updateSessionTitle(u"me@vm: ~"_s, d.id(u"A"_s));
    d.workspace.updateSessionTitle(u"me@vm: ~"_s, d.id(u"B"_s));
    d.workspace.updateSessionTitle(u"me@other: ~"_s, d.id(u"C"_s));

    // A session's menu title adds an em dash and the host name only when its terminal title
    // matches another session's; C's title is unique, so it stays bare.
    const auto menuTitle = [&](const QString &name) { return d.workspace.menuTitle(*d.workspace.session(d.id(name))); };
    EXPECT_EQ(menuTitle(u"A"_s), u"me@vm: ~ \u2014 A"_s);
    EXPECT_EQ(menuTitle(u"B"_s), u"me@vm: ~ \u2014 B"_s);
    EXPECT_EQ(menuTitle(u"C"_s), u"me@other: ~"_s);
}
