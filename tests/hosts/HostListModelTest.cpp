/*
 * Tests HostListModel against a real host store from HostScreensEnvironment, with a fatal
 * QAbstractItemModelTester watching the model, so every row change the store causes is also
 * checked against the item-model contract. Tests save hosts through upsert and read them back
 * through the model's roles; shownLayout flattens the rows into one string of sections so a whole
 * layout can be compared at once. They cover sections and search in both display modes,
 * empty-state texts and signals, row roles including jump-host routes, and the favourite, delete,
 * connect and editor-sheet actions. The last two tests check HostMetadataLine on its own: tag
 * trimming, the spoken label and relative times.
 */
#include "hosts/HostListModel.h"
#include "secrets/KeyringRemovals.h"
#include "hosts/HostMetadataLine.h"
#include "secrets/KeychainSecrets.h"
#include "stores/LastTmuxSession.h"
#include "support/HostFixtures.h"
#include "support/HostScreensEnvironment.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using EmptyState = HostListModel::EmptyState;

// Fixed noon UTC times that differ only by day, so a larger day is a later connection: at(5) is
// later than at(1), which puts Delta before Beta in Recent.
QDateTime at(int day)
{
    return QDateTime(QDate(2024, 3, day), QTime(12, 0), Qt::UTC);
}

// "section id: host, host | section id: host" as the rows show them.
QString shownLayout(const HostListModel &model)
{
    QStringList sections;
    QString current;
    QStringList names;
    // Rows of one section come one after another, so a change of section id closes the names
    // collected so far.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const QString section = index.data(HostListModel::SectionIdRole).toString();
        // The check on names keeps the first row from closing an empty section under the initial
        // empty id.
        if (section != current && !names.isEmpty()) {
            sections << current + u": "_s + names.join(u", "_s);
            names.clear();
        }
        current = section;
        names << index.data(HostListModel::NameRole).toString();
    }
    // Closes the last section; with zero rows nothing is added and the result is the empty string,
    // which the NoMatches case expects.
    if (!names.isEmpty())
        sections << current + u": "_s + names.join(u", "_s);
    return sections.join(u" | "_s);
}

class HostListModelTest : public ::testing::Test
{
protected:
    // m_model is declared before m_tester, so the model exists when the tester attaches to it;
    // Fatal mode stops the test at the first contract breach.
    HostListModelTest()
        : m_tester(&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal)
    {
        // The store is attached after the tester, so the rows the store brings in already pass
        // through the tester's checks.
        m_model.setStore(&m_env.hosts());
    }

    // upsert replaces a host with the same id, which the jump-host rename test relies on to change
    // a saved host in place.
    void save(Host host) { m_env.hosts().upsert(std::move(host)); }

    // Four hosts: a favourite, two in group "Work" (one connected), one
    // loose host connected recently.
    void saveSampleHosts()
    {
        // testHost(1, …) gets the id that reads "00000001-0000-0000-0000-000000000000", which the
        // tests below pass back as text.
        Host alpha = testHost(1, u"Alpha"_s, u"alpha.example"_s);
        alpha.favorite = true;
        Host beta = testHost(2, u"Beta"_s, u"beta.example"_s);
        beta.group = u"Work"_s;
        beta.tags = {u"db"_s};
        beta.lastConnectedAt = at(1);
        Host gamma = testHost(3, u"Gamma"_s, u"gamma.example"_s);
        gamma.group = u"Work"_s;
        Host delta = testHost(4, u"Delta"_s, u"delta.example"_s, u"dev"_s, 2222);
        delta.lastConnectedAt = at(5);
        for (Host host : {alpha, beta, gamma, delta})
            save(host);
    }

    HostScreensEnvironment m_env;
    HostListModel m_model;
    QAbstractItemModelTester m_tester;
};

} // namespace

TEST_F(HostListModelTest, SectionsAndSearchAsShown)
{
    saveSampleHosts();
    struct Row
    {
        const char *mode;
        QString search;
        QString layout;
        EmptyState emptyState;
    };
    // Organized puts favourites, then named groups, then ungrouped hosts; a blank search counts as
    // none; a search matches the group, user and port ("dev 2222") or a tag regardless of case
    // ("DB"). Recent puts connected hosts newest first (Delta at day 5, Beta at day 1), then
    // never-connected ones.
    const Row rows[] = {
        {"organized", u""_s, u"favorites: Alpha | group:Work: Beta, Gamma | ungrouped: Delta"_s, EmptyState::None},
        {"organized", u"   "_s, u"favorites: Alpha | group:Work: Beta, Gamma | ungrouped: Delta"_s, EmptyState::None},
        {"organized", u"work"_s, u"group:Work: Beta, Gamma"_s, EmptyState::None},
        {"organized", u"dev 2222"_s, u"hosts: Delta"_s, EmptyState::None},
        {"organized", u"DB"_s, u"group:Work: Beta"_s, EmptyState::None},
        {"recent", u""_s, u"recent: Delta, Beta | never-connected: Alpha, Gamma"_s, EmptyState::None},
        {"recent", u"Work"_s, u"recent: Beta | never-connected: Gamma"_s, EmptyState::None},
        {"recent", u"gamma"_s, u"hosts: Gamma"_s, EmptyState::None},
        {"recent", u"nothing-like-this"_s, u""_s, EmptyState::NoMatches},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mode + (u" / '"_s + row.search + u"'"_s).toStdString());
        m_model.setDisplayMode(QString::fromLatin1(row.mode));
        m_model.setSearchText(row.search);
        EXPECT_EQ(shownLayout(m_model), row.layout);
        EXPECT_EQ(m_model.emptyState(), row.emptyState);
        // Having saved hosts stays true even when the search leaves no rows.
        EXPECT_TRUE(m_model.hasSavedHosts());
    }
    // Titles are asked for with the search cleared and depend on the mode: in organized mode the
    // "recent" id gets an empty title.
    m_model.setSearchText({});
    EXPECT_EQ(m_model.sectionTitle(u"never-connected"_s), u"Never Connected"_s);
    m_model.setDisplayMode(u"organized"_s);
    EXPECT_EQ(m_model.sectionTitle(u"group:Work"_s), u"Work"_s);
    EXPECT_EQ(m_model.sectionTitle(u"recent"_s), QString());
}

// The view reads the description when told it changed: typed a letter at
// a time, the search it quotes is the one typed so far.
TEST_F(HostListModelTest, NoMatchesQuotesEachTypedSearch)
{
    save(testHost(1, u"Box"_s));
    QString shown;
    // The lambda reads the description while the signal is delivered, so each check passes only if
    // emptyStateChanged fires for every new search after the description is updated, even though
    // "q" already leaves Box unmatched and the state stays NoMatches from the first letter on.
    QObject::connect(&m_model, &HostListModel::emptyStateChanged, &m_model,
                     [&] { shown = m_model.emptyStateDescription(); });
    QString typed;
    for (const QChar letter : u"qwerty"_s) {
        typed += letter;
        m_model.setSearchText(typed);
        EXPECT_EQ(shown, u"No hosts match \u201C"_s + typed + u"\u201D."_s);
    }
}

TEST_F(HostListModelTest, EmptyStatesQuoteTheTrimmedSearch)
{
    // The search is set before any host exists: with an empty store the state is NoHosts whatever
    // the search is.
    m_model.setSearchText(u"  web  "_s);
    EXPECT_EQ(m_model.emptyState(), EmptyState::NoHosts);
    EXPECT_EQ(m_model.emptyStateTitle(), u"No Hosts"_s);
    EXPECT_EQ(m_model.emptyStateDescription(), u"Tap + to add a server to connect to."_s);
    EXPECT_FALSE(m_model.hasSavedHosts());

    QSignalSpy emptyStateChanges(&m_model, &HostListModel::emptyStateChanged);
    save(testHost(1, u"Box"_s));
    EXPECT_EQ(m_model.emptyState(), EmptyState::NoMatches);
    EXPECT_EQ(m_model.emptyStateTitle(), u"No Matches"_s);
    EXPECT_EQ(m_model.emptyStateDescription(), u"No hosts match \u201Cweb\u201D."_s);
    // Saving the first host changes the state once, from NoHosts to NoMatches.
    EXPECT_EQ(emptyStateChanges.count(), 1);

    m_model.setSearchText(u"box"_s);
    EXPECT_EQ(m_model.emptyState(), EmptyState::None);
    EXPECT_EQ(m_model.emptyStateTitle(), QString());

    m_env.hosts().deleteHost(testHostId(1));
    EXPECT_EQ(m_model.emptyState(), EmptyState::NoHosts);
    // Three changes in all: NoHosts to NoMatches on save, to None on "box", back to NoHosts on
    // delete.
    EXPECT_EQ(emptyStateChanges.count(), 3);
}

TEST_F(HostListModelTest, UnknownDisplayModeIsIgnored)
{
    // Mode names are case-sensitive: "Recent" is not accepted, and the mode set just before stays.
    m_model.setDisplayMode(u"recent"_s);
    m_model.setDisplayMode(u"Recent"_s);
    EXPECT_EQ(m_model.displayMode(), u"recent"_s);
}

TEST_F(HostListModelTest, RowsCarryWhatTheRowShows)
{
    Host host = testHost(1, u"Edge"_s, u"edge.example"_s, u"ops"_s, 22222);
    host.tags = {u"a"_s, u"b"_s, u"c"_s};
    save(host);
    const QModelIndex index = m_model.index(0);
    // The connection line is user@hostname:port; three tags with no connection time show two and
    // count one as hidden, as in the HostMetadataLine table below.
    EXPECT_EQ(index.data(HostListModel::ConnectionLineRole).toString(), u"ops@edge.example:22222"_s);
    EXPECT_EQ(index.data(HostListModel::HostIdRole).toString(), u"00000001-0000-0000-0000-000000000000"_s);
    const QVariantMap metadata = index.data(HostListModel::MetadataRole).toMap();
    EXPECT_EQ(metadata.value(u"shownTags"_s).toStringList(), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(metadata.value(u"hiddenTagCount"_s).toInt(), 1);
    EXPECT_EQ(index.data(HostListModel::HostRole).value<Host>().id, host.id);
}

// A row says when its host goes through a jump host, by the jump host's
// name as it is now.
TEST_F(HostListModelTest, RowsSayWhichJumpHostTheyGoThrough)
{
    Host bastion = testHost(1, u"Bastion"_s);
    Host inner = testHost(2, u"Inner"_s);
    inner.jumpHostID = bastion.id;
    Host orphan = testHost(3, u"Orphan"_s);
    // Id 9 names no saved host, so Orphan points at a jump host that is not there.
    orphan.jumpHostID = testHostId(9);
    for (const Host &host : {bastion, inner, orphan})
        save(host);
    // A missing row yields "no row" rather than an empty string, so it cannot pass for Bastion's
    // empty route.
    const auto routeOf = [&](const QString &name) {
        for (int row = 0; row < m_model.rowCount(); ++row) {
            if (m_model.index(row).data(HostListModel::NameRole).toString() == name)
                return m_model.index(row).data(HostListModel::RouteRole).toString();
        }
        return u"no row"_s;
    };
    EXPECT_EQ(routeOf(u"Bastion"_s), QString());
    // The jump host's name sits inside curly quotes, between the U+2068 and U+2069 isolate marks.
    EXPECT_EQ(routeOf(u"Inner"_s), u"via \u201c\u2068Bastion\u2069\u201d"_s);
    EXPECT_EQ(routeOf(u"Orphan"_s), u"via a jump host that no longer exists"_s);

    // The spy is started before the rename so it catches the dataChanged the rename causes.
    QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
    bastion.name = u"Gate"_s;
    save(bastion);
    EXPECT_EQ(routeOf(u"Inner"_s), u"via \u201c\u2068Gate\u2069\u201d"_s);
    // The view hears of it, though the row's own host did not change.
    const bool told = std::ranges::any_of(changed, [&](const QList<QVariant> &signal) {
        const int first = signal.at(0).toModelIndex().row();
        const int last = signal.at(1).toModelIndex().row();
        for (int row = first; row <= last; ++row) {
            if (m_model.index(row).data(HostListModel::NameRole).toString() == u"Inner"_s)
                return true;
        }
        return false;
    });
    EXPECT_TRUE(told);
}

TEST_F(HostListModelTest, FavoriteToggleStoresAndMovesTheHost)
{
    saveSampleHosts();
    // Taken before the toggle, to bound the new modifiedAt from below.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    m_model.toggleFavorite(u"00000001-0000-0000-0000-000000000000"_s);
    // Unfavourited, Alpha moves to the ungrouped section, where it sorts before Delta.
    EXPECT_EQ(shownLayout(m_model), u"group:Work: Beta, Gamma | ungrouped: Alpha, Delta"_s);
    // Index 0 is Alpha because the store keeps the hosts in the order they were saved.
    const Host alpha = m_env.hosts().hosts().at(0);
    EXPECT_FALSE(alpha.favorite);
    EXPECT_GE(alpha.modifiedAt, before);

    m_model.toggleFavorite(u"00000004-0000-0000-0000-000000000000"_s);
    EXPECT_EQ(shownLayout(m_model), u"favorites: Delta | group:Work: Beta, Gamma | ungrouped: Alpha"_s);
}

TEST_F(HostListModelTest, DeleteRemovesHostWithItsSecretsAndSession)
{
    saveSampleHosts();
    m_env.setSecret(testHostId(2), KeychainSecretKind::password, u"pw"_s);
    rememberLastTmuxSession(u"work"_s, testHostId(2));

    // Secrets are removed in the background: the rows change at once, but the keyring is checked
    // only after the idle signal.
    QSignalSpy removed(KeyringRemovals::shared(), &KeyringRemovals::idle);
    m_model.deleteHost(u"00000002-0000-0000-0000-000000000000"_s);
    EXPECT_EQ(shownLayout(m_model), u"favorites: Alpha | group:Work: Gamma | ungrouped: Delta"_s);
    ASSERT_TRUE(removed.wait());
    EXPECT_FALSE(m_env.hasSecret(testHostId(2), KeychainSecretKind::password));
    EXPECT_EQ(lastTmuxSession(testHostId(2)), std::nullopt);

    // Ids that name no saved host change nothing.
    m_model.deleteHost(u"not-an-id"_s);
    m_model.toggleFavorite(u"00000009-0000-0000-0000-000000000000"_s);
    EXPECT_EQ(m_env.hosts().hosts().size(), 3);
}

TEST_F(HostListModelTest, ConnectAsksForAPlainSession)
{
    Host host = testHost(1, u"Box"_s);
    // attachTmux is set, yet a connect from the list asks for no session override.
    host.attachTmux = true;
    save(host);
    QSignalSpy requests(&m_model, &HostListModel::openTerminalSession);
    m_model.connectToHost(u"00000001-0000-0000-0000-000000000000"_s);
    ASSERT_EQ(requests.count(), 1);
    const auto target = requests.at(0).at(0).value<AttachTarget>();
    EXPECT_EQ(target.host, m_env.hosts().hosts().at(0));
    EXPECT_FALSE(target.hasSessionOverride());
}

TEST_F(HostListModelTest, EditorSheetState)
{
    save(testHost(1, u"Box"_s));
    EXPECT_FALSE(m_model.isEditorShown());
    // A new host opens the sheet with no host behind it, so the QVariant form is invalid.
    m_model.createHost();
    EXPECT_TRUE(m_model.isEditorShown());
    EXPECT_FALSE(m_model.editingHostValue().isValid());

    // Editing a saved host replaces the empty sheet; the pointer and the QVariant form both carry
    // the same host.
    m_model.editHost(u"00000001-0000-0000-0000-000000000000"_s);
    ASSERT_TRUE(m_model.editingHost());
    EXPECT_EQ(m_model.editingHost()->name, u"Box"_s);
    EXPECT_EQ(m_model.editingHostValue().value<Host>().name, u"Box"_s);

    m_model.dismissEditor();
    EXPECT_FALSE(m_model.isEditorShown());
}

TEST(HostMetadataLine, PillsAndSpokenText)
{
    struct Row
    {
        const char *name;
        std::optional<QDateTime> lastConnected;
        std::optional<QString> group;
        QStringList tags;
        QStringList shown;
        qsizetype hidden;
        bool isEmpty;
    };
    // The tag budget shrinks once a connection time is shown: two tags without one, one tag with
    // one, the rest counted as hidden; a group alone is enough to make the line non-empty.
    const Row rows[] = {
        {"nothing", std::nullopt, std::nullopt, {}, {}, 0, true},
        {"never connected, three tags", std::nullopt, std::nullopt, {u"a"_s, u"b"_s, u"c"_s}, {u"a"_s, u"b"_s}, 1,
         false},
        {"connected, three tags", at(2), std::nullopt, {u"a"_s, u"b"_s, u"c"_s}, {u"a"_s}, 2, false},
        {"connected, one tag", at(2), std::nullopt, {u"a"_s}, {u"a"_s}, 0, false},
        {"group only", std::nullopt, u"Work"_s, {}, {}, 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Host host = testHost(1, u"Box"_s);
        host.lastConnectedAt = row.lastConnected;
        host.group = row.group;
        host.tags = row.tags;
        const HostMetadataLine line = HostMetadataLine::forHost(host);
        EXPECT_EQ(line.shownTags, row.shown);
        EXPECT_EQ(line.hiddenTagCount, row.hidden);
        EXPECT_EQ(line.isEmpty(), row.isEmpty);
    }

    Host host = testHost(1, u"Box"_s);
    host.lastConnectedAt = at(2);
    host.group = u"Work"_s;
    host.tags = {u"a"_s, u"b"_s, u"c"_s};
    // The spoken label names all three tags, though only one is shown as a pill.
    const QString spoken = HostMetadataLine::forHost(host).accessibilityLabel;
    EXPECT_TRUE(spoken.startsWith(u"Last connected "_s)) << spoken.toStdString();
    EXPECT_TRUE(spoken.endsWith(u", Group Work, Tags a, b, c"_s)) << spoken.toStdString();
}

TEST(HostMetadataLine, RelativeTimes)
{
    const QDateTime now = at(20);
    // A future time (-5) and anything under 60 seconds read "just now"; 3599 s rounds down to 59
    // min; 14 days read as 2 weeks and 400 days as 1 year.
    const struct
    {
        qint64 secondsAgo;
        QString text;
    } rows[] = {
        {-5, u"just now"_s}, {0, u"just now"_s},         {59, u"just now"_s},
        {60, u"1 min. ago"_s},   {3599, u"59 min. ago"_s},    {7200, u"2 hr. ago"_s},
        {86400, u"1 day ago"_s}, {3 * 86400, u"3 days ago"_s}, {14 * 86400, u"2 wk. ago"_s},
        {400 * 86400, u"1 yr. ago"_s},
    };
    for (const auto &row : rows)
        EXPECT_EQ(HostMetadataLine::relativeTimeText(now.addSecs(-row.secondsAgo), now), row.text) << row.secondsAgo;
}
