/*
 * Drives SSHConfigImportModel through a fixture: each test parses config text into a document,
 * gives it to a model bound to the environment's host store, and reads the rows back through the
 * model's roles. Selection, the default username and the duplicate and credential policies are set
 * before importing, and their effect shows in counts, button titles and row details. Import runs
 * asynchronously, so tests start it and wait until isImporting turns false before they read the
 * store and the summary. A QAbstractItemModelTester watches every model change, and a
 * parameterised table checks saved names and summary counts per policy.
 */
#include "hosts/SSHConfigImportModel.h"

#include "hosts/SSHConfigParser.h"
#include "secrets/KeychainSecrets.h"
#include "stores/LastTmuxSession.h"
#include "platform/QtKeychainSecretStore.h"
#include "common/TextBounds.h"
#include "support/HostFixtures.h"
#include "support/HostScreensEnvironment.h"
#include "support/HostStoreDevice.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Kind = SSHConfigImportModel::RowKind;

// Every call gets a fresh random document id, and the text is parsed here, so the model is handed
// the parse result rather than the text.
SSHConfigImportDocument document(const QString &text)
{
    return {QUuid::createUuid(), u"config"_s, SSHConfigParser::parse(text)};
}

// Imports, and waits until the change has been worked out and made.
void importSelected(SSHConfigImportModel &model)
{
    // The call returns while the import is still under way, so the wait polls until isImporting is
    // false, processing events as it goes; qWaitFor gives up after its default timeout and the
    // assert then fails.
    model.importSelectedEntries();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isImporting(); }));
}

class SSHConfigImportModelTest : public ::testing::Test
{
protected:
    // The store is bound once per test; open() may be called again within a test to swap the
    // document while keeping the same store.
    SSHConfigImportModelTest() { m_model.setStore(&m_env.hosts()); }

    // The default username is set after the document, so entries without User fall back to "me"
    // after every open.
    void open(const QString &text)
    {
        m_model.setDocument(document(text));
        m_model.setDefaultUsername(u"me"_s);
    }

    // The model is a flat list: a row is addressed by a single index in column 0.
    QVariant rowData(int row, int role) const { return m_model.data(m_model.index(row), role); }

    // The rows as "kind:title" lines.
    QStringList rowTitles() const
    {
        // Kind is written as its integer, so an entry reads like "0:web", a detail or note row
        // like "1:Compression" and a section header like "2:Parse Notes".
        QStringList titles;
        for (int row = 0; row < m_model.rowCount(); ++row) {
            titles << QString::number(int(rowData(row, SSHConfigImportModel::KindRole).value<Kind>())) + u':'
                    + rowData(row, SSHConfigImportModel::TitleRole).toString();
        }
        return titles;
    }

    // An entry row's detail lines and notes, as "title=value" texts.
    QStringList details(int row) const
    {
        // Each detail is a map with a "kind": "line" details show their "value" (for example
        // "User=me"), and the others, which are notes, show their "detail" text.
        QStringList lines;
        for (const QVariant &detail : rowData(row, SSHConfigImportModel::DetailsRole).toList()) {
            const QVariantMap map = detail.toMap();
            lines << map.value(u"title"_s).toString() + u'='
                    + map.value(map.value(u"kind"_s) == u"line"_s ? u"value"_s : u"detail"_s).toString();
        }
        return lines;
    }

    // Names come in the order the store lists its hosts, and the cases below compare them as whole
    // lists.
    QStringList savedNames()
    {
        QStringList names;
        for (const Host &host : m_env.hosts().hosts())
            names << host.name;
        return names;
    }

    // Declared first, so it is destroyed last: the tester and the model go before the store the
    // model points at.
    HostScreensEnvironment m_env;
    SSHConfigImportModel m_model;
    // Fatal reporting stops the test at the first inconsistent index or signal the model emits; it
    // is built after m_model and destroyed before it.
    QAbstractItemModelTester m_tester{&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(SSHConfigImportModelTest, FileWithoutHostsShowsOnlyParseNotes)
{
    // Global lines, a Host * block, a Match line and the line under it give no entries, so only
    // the Parse Notes section is listed. The Host * row stands ahead of the global Compression
    // line, although Compression comes first in the file.
    open(u"Compression yes\nHost *\nMatch all\nUser x"_s);
    EXPECT_EQ(m_model.parsedHostCount(), 0);
    EXPECT_FALSE(m_model.hasEntries());
    EXPECT_FALSE(m_model.canImport());
    EXPECT_EQ(m_model.importButtonTitle(), u"Import 0"_s);
    EXPECT_EQ(rowTitles(), (QStringList{u"2:Parse Notes"_s, u"1:Host *"_s, u"1:Compression"_s, u"1:Match"_s,
                                        u"1:User"_s}));
    EXPECT_EQ(rowData(1, SSHConfigImportModel::DetailRole),
              u"Line 2: Applied as defaults; no concrete host alias to import."_s);
    // Compression is an unsupported directive and gets the orange tint; the User line under Match
    // carries the Match reason instead.
    EXPECT_EQ(rowData(2, SSHConfigImportModel::TintRole), u"orange"_s);
    EXPECT_EQ(rowData(4, SSHConfigImportModel::DetailRole), u"Line 4: Match blocks are not imported."_s);
}

TEST_F(SSHConfigImportModelTest, SelectionDrivesCountsAndButtons)
{
    open(u"Host a b c"_s);
    // Three aliases on one line give three entries, and all of them start selected.
    EXPECT_EQ(m_model.selectedCount(), 3);
    EXPECT_EQ(m_model.importButtonTitle(), u"Import 3"_s);
    // With every entry selected there is nothing left for Select All to do.
    EXPECT_FALSE(m_model.canSelectAll());
    m_model.deselectAll();
    EXPECT_EQ(m_model.selectedCount(), 0);
    EXPECT_EQ(m_model.importButtonTitle(), u"Import 0"_s);
    EXPECT_FALSE(m_model.canImport());
    EXPECT_FALSE(m_model.canDeselectAll());
    // Row 1 is b. With exactly one entry selected the title drops its count: 3 gives "Import 3", 0
    // gives "Import 0", and 1 gives just "Import".
    m_model.setEntrySelected(1, true);
    EXPECT_EQ(m_model.importButtonTitle(), u"Import"_s);
    EXPECT_TRUE(m_model.canImport());

    // One alias named twice on a Host line: one id, switched together.
    open(u"Host web web"_s);
    // Selection is kept by entry id, made of line and alias, which is "1:web" for both rows;
    // switching row 0 off takes the count from 2 to 0, and switching row 1 on brings it back to 2.
    m_model.setEntrySelected(0, false);
    EXPECT_EQ(m_model.selectedCount(), 0);
    m_model.setEntrySelected(1, true);
    EXPECT_EQ(m_model.selectedCount(), 2);
    // The id set holds one id for the two entries.
    EXPECT_TRUE(m_model.canSelectAll());
}

TEST_F(SSHConfigImportModelTest, BlankDefaultUserBlocksEntriesWithoutUser)
{
    // Only nouser lacks User; withuser sets its own and never needs the default.
    open(u"Host nouser\nHost withuser\n User u"_s);
    for (const QString &blank : {u""_s, u"   "_s}) {
        // A username made only of spaces counts as blank, just like the empty one.
        m_model.setDefaultUsername(blank);
        EXPECT_TRUE(m_model.needsDefaultUsername());
        EXPECT_FALSE(m_model.canImport());
        EXPECT_TRUE(m_model.credentialFooter().contains(u"A username is required for selected entries that do not define User."_s));
        // While the default is blank, the connection line shows "missing-user" and the User detail
        // reads "Missing".
        EXPECT_EQ(rowData(0, SSHConfigImportModel::ConnectionLineRole), u"missing-user@nouser:22"_s);
        EXPECT_TRUE(details(0).contains(u"User=Missing"_s));
    }
    // Deselecting the one entry without User is enough to allow Import again.
    m_model.setEntrySelected(0, false);
    EXPECT_TRUE(m_model.canImport());
    // The default is trimmed before use, so "  deploy  " becomes "deploy" both in the row and in
    // the Host that newHost builds.
    m_model.setDefaultUsername(u"  deploy  "_s);
    m_model.selectAll();
    EXPECT_EQ(rowData(0, SSHConfigImportModel::ConnectionLineRole), u"deploy@nouser:22"_s);
    EXPECT_EQ(m_model.newHost(0).username, u"deploy"_s);
}

TEST_F(SSHConfigImportModelTest, DuplicatesMatchByTrimmedFoldedName)
{
    // The saved " Web " and "Café" match "web" and "cafe" once spaces are trimmed and differences
    // of case and accent are folded away; "other" matches nothing.
    m_env.hosts().upsertAll({testHost(1, u" Web "_s), testHost(2, u"Caf\u00e9"_s)});
    open(u"Host web\nHost cafe\nHost other"_s);
    // Duplicates are reported whether or not their entries are selected.
    m_model.deselectAll();
    EXPECT_TRUE(m_model.hasDuplicates());
    EXPECT_TRUE(rowData(0, SSHConfigImportModel::IsDuplicateRole).toBool());
    EXPECT_TRUE(rowData(1, SSHConfigImportModel::IsDuplicateRole).toBool());
    EXPECT_FALSE(rowData(2, SSHConfigImportModel::IsDuplicateRole).toBool());
    // The duplicate note in an entry's details follows the chosen policy.
    m_model.setDuplicatePolicy(u"replace"_s);
    EXPECT_TRUE(details(0).contains(u"Duplicate handling=This selected entry will replace the existing host with the same name."_s));
}

TEST_F(SSHConfigImportModelTest, EntryRowShowsEveryValueAndNote)
{
    // "Host web *.x" gives one entry, web, with a note for the wildcard; Port 99999 is out of
    // range, and Compression is a global line.
    open(u"Compression yes\nHost web *.x\n IdentityFile ~/.ssh/id_%d\n ProxyJump a@b:2,c\n Port 99999"_s);
    // The rows are the entry, its note, its own unsupported Port, its count of inherited lines,
    // and then the Parse Notes section holding the global Compression.
    EXPECT_EQ(rowTitles(), (QStringList{u"0:web"_s, u"1:Note"_s, u"1:Unsupported: Port"_s,
                                        u"1:1 inherited line not applied"_s, u"2:Parse Notes"_s, u"1:Compression"_s}));
    // HostName falls back to the alias, User to the default "me" and Port to 22. An IdentityFile
    // makes the auth Private Key, and the key path and ProxyJump each carry a note.
    EXPECT_EQ(details(0), (QStringList{
                              u"HostName=web"_s, u"User=me"_s, u"Port=22"_s, u"Auth=Private Key"_s,
                              u"IdentityFile=~/.ssh/id_%d"_s,
                              u"Key path is a hint only=Ottavel will not read or save this private key during import."_s,
                              u"ProxyJump=a@b:2,c"_s,
                              u"Bastion not active yet=ProxyJump is shown for review only; choose a saved jump host in Edit Host after importing."_s,
                          }));
    // An explicit password policy overrides the auth inferred from IdentityFile.
    m_model.setCredentialPolicy(u"password"_s);
    EXPECT_TRUE(details(0).contains(u"Auth=Password"_s));
    EXPECT_EQ(rowData(2, SSHConfigImportModel::DetailRole),
              u"Line 5: Invalid port; expected a number from 1 to 65535."_s);
}

// Lines every entry inherits stand once, under their blocks; an entry counts
// them, and a Host line's own notes stand under its first entry.
TEST_F(SSHConfigImportModelTest, InheritedLinesStandOnceUnderTheirBlocks)
{
    open(u"Compression yes\nHost *\n ForwardAgent no\n User u\nHost a b ?x\n SendEnv X\nHost c\nHost d"_s);
    // a carries the ?x wildcard note and its own SendEnv, while b, from the same Host line, points
    // back to a instead of repeating them. The two inherited lines are Compression and
    // ForwardAgent; User u is applied, so it is not counted.
    EXPECT_EQ(rowTitles(), (QStringList{
                               u"0:a"_s,
                               u"1:Note"_s,
                               u"1:Unsupported: SendEnv"_s,
                               u"1:2 inherited lines not applied"_s,
                               u"0:b"_s,
                               u"1:Same Host line as a"_s,
                               u"1:2 inherited lines not applied"_s,
                               u"0:c"_s,
                               u"1:2 inherited lines not applied"_s,
                               u"0:d"_s,
                               u"1:2 inherited lines not applied"_s,
                               u"2:Parse Notes"_s,
                               u"1:Host *"_s,
                               u"1:ForwardAgent"_s,
                               u"1:Compression"_s,
                           }));
    EXPECT_EQ(rowData(3, SSHConfigImportModel::DetailRole),
              u"From the global section and Host * blocks; each is listed once under Parse Notes."_s);
    EXPECT_EQ(rowData(13, SSHConfigImportModel::DetailRole),
              u"Line 3: Directive is not supported by the SSH config import preview yet."_s);
    EXPECT_EQ(rowData(13, SSHConfigImportModel::TintRole), u"orange"_s);
    // Under their block, apart from the block and the global lines.
    for (int row = 11; row < m_model.rowCount(); ++row)
        EXPECT_EQ(rowData(row, SSHConfigImportModel::IsNestedRole).toBool(), row == 13) << row;
}

// A long global section over many blocks, as a crafted file has it: one row
// per line and a few per entry, so the last entry can be reached and
// switched off like the first, and only what can be seen is imported.
TEST_F(SSHConfigImportModelTest, RowsGrowWithTheFileAndEveryEntryCanBeReached)
{
    // 2000 unknown global lines, followed by 2000 Host blocks with one alias each.
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += u"Unknown%1 x\n"_s.arg(i);
    for (int i = 0; i < 2000; ++i)
        text += u"Host h%1\n"_s.arg(i);
    open(text);
    // Each entry takes two rows, itself and its inherited-count row, and there is one header plus
    // one row per global line: 4000 + 1 + 2000 = 6001.
    EXPECT_EQ(m_model.rowCount(), 2000 * 2 + 1 + 2000);
    // rowCount - 2000 - 1 lands on the header at 4000; two rows up, above its count row, is h1999
    // itself at 3998.
    const int lastEntryRow = m_model.rowCount() - 2000 - 1 - 2;
    EXPECT_EQ(rowData(lastEntryRow, SSHConfigImportModel::TitleRole), u"h1999"_s);
    // Global lines keep their file order, so the last row holds the last line written.
    EXPECT_EQ(rowData(m_model.rowCount() - 1, SSHConfigImportModel::TitleRole), u"Unknown1999"_s);
    m_model.setEntrySelected(lastEntryRow, false);
    EXPECT_EQ(m_model.selectedCount(), 1999);
    // Only the 1999 entries still selected are written.
    importSelected(m_model);
    EXPECT_EQ(m_env.hosts().hosts().size(), 1999);
    EXPECT_FALSE(savedNames().contains(u"h1999"_s));
}

// A token of a megabyte is shown cut; the entry, and so the host, keep it.
// Rows cut what they show; the store would not read a host whose values
// pass their bounds back, so such an entry is refused, saying why, and the
// others are imported whole.
TEST_F(SSHConfigImportModelTest, LongValuesAreShownCutAndRefusedPastTheirBounds)
{
    // A 1 MiB token, 20000 wildcard patterns, and a name exactly TextBounds::name long.
    const QString longName = QString(1024 * 1024, u'a');
    const QString patterns = QStringList(20000, u"p?"_s).join(u' ');
    const QString atBound = QString(TextBounds::name, u'b');
    // The blocks are: the long alias beside the patterns, with a long HostName and User and a line
    // whose keyword is the long token; a wildcard-only block of the patterns; and the bounded
    // alias with a HostName of the same length.
    open(u"Host "_s + longName + u" "_s + patterns + u"\n HostName "_s + longName + u"\n User "_s + longName
         + u"\n "_s + longName + u" x\nHost "_s + patterns + u"\nHost "_s + atBound + u"\n HostName "_s + atBound
         + u"\n"_s);
    // Every shown text is cut, whatever the row: titles, details and connection lines to at most
    // 600 characters, and each detail value to at most 300.
    for (int row = 0; row < m_model.rowCount(); ++row) {
        for (const int role : {int(SSHConfigImportModel::TitleRole), int(SSHConfigImportModel::DetailRole),
                               int(SSHConfigImportModel::ConnectionLineRole)})
            EXPECT_LE(rowData(row, role).toString().size(), 600) << row;
        for (const QVariant &detail : rowData(row, SSHConfigImportModel::DetailsRole).toList()) {
            for (const QVariant &value : detail.toMap())
                EXPECT_LE(value.toString().size(), 300);
        }
    }
    EXPECT_TRUE(rowData(0, SSHConfigImportModel::TitleRole).toString().endsWith(u"\u2026"_s));
    // The long entry passes its bounds and is refused; the one exactly at the bound is imported
    // whole.
    importSelected(m_model);
    ASSERT_EQ(m_env.hosts().hosts().size(), 1);
    const Host host = m_env.hosts().hosts().first();
    EXPECT_EQ(host.name, atBound);
    EXPECT_EQ(host.hostname, atBound);
    // The reason given is that of the first refused entry only.
    EXPECT_EQ(m_model.summaryMessage(), u"Import result: 1 new, 1 refused. The first refused entry was refused: its "
                                        u"name is longer than 1,024 characters."_s);
}

// One row of the import table: the hosts already saved, the config, both policies as the strings
// the model takes, and the names and counts expected after a single Import.
struct ImportCase
{
    const char *name;
    QList<Host> saved;
    QString config;
    QString duplicatePolicy;
    QString credentialPolicy;
    QStringList expectedNames;
    // Each case names only the counts it expects; the rest keep SSHConfigImportSummary's defaults.
    SSHConfigImportSummary expectedSummary;
};

// gtest prints this name for a failing case in place of a dump of the struct's bytes.
void PrintTo(const ImportCase &c, std::ostream *out)
{
    *out << c.name;
}

class SSHConfigImportCases : public SSHConfigImportModelTest, public ::testing::WithParamInterface<ImportCase>
{
};

TEST_P(SSHConfigImportCases, WritesHostsAndCounts)
{
    const ImportCase &c = GetParam();
    if (!c.saved.isEmpty())
        m_env.hosts().upsertAll(c.saved);
    open(c.config);
    m_model.setDuplicatePolicy(c.duplicatePolicy);
    m_model.setCredentialPolicy(c.credentialPolicy);
    // The spy starts after the saved hosts are put in and the document is opened, so only the
    // import's own store changes are counted.
    QSignalSpy changes(&m_env.hosts(), &HostStore::hostsChanged);
    importSelected(m_model);
    EXPECT_EQ(savedNames(), c.expectedNames);
    // All hosts of one import go in with at most one store change, and with none when nothing is
    // written, as in "skip a clash".
    EXPECT_LE(changes.size(), 1) << "one store change per Import";
    ASSERT_TRUE(m_model.summary());
    EXPECT_EQ(*m_model.summary(), c.expectedSummary);
}

// Worked cases: with web and WEB (2) saved, a copy passes over the taken "(2)", compared without
// case, and becomes "web (3)". Two web entries in one file clash with each other, so the second is
// skipped, copied as "web (2)" or made to replace the first. A blank alias is copied under
// "Imported Host", and because that name is taken too, as "Imported Host (2)".
const ImportCase importCases[] = {
    {"new host", {}, u"Host web\n HostName 192.0.2.10\n User deploy\n Port 2222"_s, u"skip"_s, u"inferFromConfig"_s,
     {u"web"_s}, {.imported = 1}},
    {"skip a clash", {testHost(1, u"WEB"_s)}, u"Host web"_s, u"skip"_s, u"inferFromConfig"_s, {u"WEB"_s},
     {.skipped = 1}},
    {"copy past taken numbers", {testHost(1, u"web"_s), testHost(2, u"WEB (2)"_s)}, u"Host web"_s,
     u"createCopy"_s, u"inferFromConfig"_s, {u"web"_s, u"WEB (2)"_s, u"web (3)"_s}, {.copied = 1}},
    {"two entries, skip", {}, u"Host web\nHost web"_s, u"skip"_s, u"password"_s, {u"web"_s},
     {.imported = 1, .skipped = 1}},
    {"two entries, copy", {}, u"Host web\nHost web"_s, u"createCopy"_s, u"password"_s, {u"web"_s, u"web (2)"_s},
     {.imported = 1, .copied = 1}},
    {"two entries, replace", {}, u"Host web\nHost web"_s, u"replace"_s, u"password"_s, {u"web"_s},
     {.imported = 1, .replaced = 1}},
    {"blank alias copies as Imported Host", {testHost(1, u" "_s), testHost(2, u"Imported Host"_s)}, u"Host \" \""_s,
     u"createCopy"_s, u"password"_s, {u" "_s, u"Imported Host"_s, u"Imported Host (2)"_s}, {.copied = 1}},
};

INSTANTIATE_TEST_SUITE_P(EdgeCases, SSHConfigImportCases, ::testing::ValuesIn(importCases));

TEST_F(SSHConfigImportModelTest, NewHostTakesEntryValuesAndDefaults)
{
    // Three entries: web with every value, bare with none, and keyed with a key path and a jump.
    open(u"Host web\n HostName 192.0.2.10\n User deploy\n Port 2222\nHost bare\nHost keyed\n IdentityFile k\n ProxyJump j"_s);
    // Said to be at work from the press until the summary, and not to be
    // pressed again meanwhile.
    QSignalSpy importing(&m_model, &SSHConfigImportModel::importingChanged);
    // The first press starts the import and returns at once. The second press, made while
    // importing, does nothing, so importingChanged fires exactly twice, once on and once off.
    m_model.importSelectedEntries();
    EXPECT_TRUE(m_model.isImporting());
    EXPECT_FALSE(m_model.hasSummary());
    m_model.importSelectedEntries();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model.isImporting(); }));
    EXPECT_EQ(importing.size(), 2);
    EXPECT_EQ(m_model.summaryMessage(), u"Import result: 3 new."_s);
    const QList<Host> hosts = m_env.hosts().hosts();
    ASSERT_EQ(hosts.size(), 3);
    // The store lists the hosts as bare, keyed, web, which is not the file's order.
    const Host &bare = hosts.at(0);
    EXPECT_EQ(bare.hostname, u"bare"_s);
    EXPECT_EQ(bare.port, 22);
    EXPECT_EQ(bare.username, u"me"_s);
    const Host &keyed = hosts.at(1);
    // The key path sets only the auth method: no key identity, no private key secret and no key
    // store identity are created, and ProxyJump links no jump host.
    EXPECT_EQ(keyed.authMethod, AuthMethod::privateKey);
    EXPECT_FALSE(keyed.keyIdentityID);
    EXPECT_FALSE(keyed.jumpHostID);
    EXPECT_FALSE(m_env.hasSecret(keyed.id, KeychainSecretKind::privateKey));
    EXPECT_TRUE(m_env.keys().identities().isEmpty());
    const Host &web = hosts.at(2);
    EXPECT_EQ(web.hostname, u"192.0.2.10"_s);
    EXPECT_EQ(web.username, u"deploy"_s);
    EXPECT_EQ(web.port, 2222);
    // Without an IdentityFile the auth is password. New hosts are tagged "imported" and get tmux
    // session "main", not attached, with no favorite and no group.
    EXPECT_EQ(web.authMethod, AuthMethod::password);
    EXPECT_EQ(web.tags, QStringList{u"imported"_s});
    EXPECT_EQ(web.tmuxSessionName, u"main"_s);
    EXPECT_FALSE(web.attachTmux);
    EXPECT_FALSE(web.favorite);
    EXPECT_FALSE(web.group);
    EXPECT_EQ(m_model.summaryTitle(), u"SSH Config Imported"_s);
    EXPECT_EQ(m_model.summaryMessage(), u"Import result: 3 new."_s);
    EXPECT_EQ(m_model.summaryButtonTitle(), u"Done"_s);
    // Something was written, so Done emits finished, which closes the sheet, and clears the
    // summary.
    QSignalSpy finished(&m_model, &SSHConfigImportModel::finished);
    m_model.finishSummary();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(m_model.hasSummary());
}

// The four secret kinds that the replace tests set and then check, one keychain item each.
const KeychainSecretKind allKinds[] = {KeychainSecretKind::password, KeychainSecretKind::privateKey,
                                      KeychainSecretKind::passphrase, KeychainSecretKind::hostKeyFingerprint};

// A saved web host with every field that replace keeps or clears set away from its default, so
// each one shows up in expectReplaced.
Host richHost()
{
    Host saved = testHost(1, u"web"_s, u"old.example"_s, u"olduser"_s, 2200);
    saved.favorite = true;
    saved.group = u"Servers"_s;
    saved.tags = {u"Prod"_s, u"IMPORTED"_s};
    saved.attachTmux = true;
    saved.tmuxSessionName = u"dev"_s;
    saved.requireBiometrics = true;
    saved.jumpHostID = testHostId(9);
    saved.terminalProfile = HostTerminalProfile{};
    saved.terminalProfile->fontSize = 14;
    saved.keyIdentityID = testHostId(8);
    // A fixed time, so the kept value can be compared exactly.
    saved.lastConnectedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    return saved;
}

// Replace keeps the saved id, favorite, group, tags, last connection, tmux settings and
// biometrics. It takes the hostname from the entry, port 22 and user "me" as defaults because the
// config sets neither, and private key auth from IdentityFile. It clears the jump host, the
// terminal profile and the key identity.
void expectReplaced(const Host &saved, const Host &written)
{
    EXPECT_EQ(written.id, saved.id);
    EXPECT_EQ(written.hostname, u"new.example"_s);
    EXPECT_EQ(written.port, 22);
    EXPECT_EQ(written.username, u"me"_s);
    EXPECT_EQ(written.authMethod, AuthMethod::privateKey);
    EXPECT_TRUE(written.favorite);
    EXPECT_EQ(written.group, u"Servers"_s);
    // The saved tags come through exactly as they were, with no "imported" added beside
    // "IMPORTED".
    EXPECT_EQ(written.tags, (QStringList{u"Prod"_s, u"IMPORTED"_s}));
    EXPECT_EQ(written.lastConnectedAt, saved.lastConnectedAt);
    EXPECT_TRUE(written.attachTmux);
    EXPECT_EQ(written.tmuxSessionName, u"dev"_s);
    EXPECT_TRUE(written.requireBiometrics);
    EXPECT_FALSE(written.jumpHostID);
    EXPECT_FALSE(written.terminalProfile);
    EXPECT_FALSE(written.keyIdentityID);
}

// One entry, web, matching richHost's name, with a new hostname and a key path.
const QString replacingConfig = u"Host web\n HostName new.example\n IdentityFile ~/.ssh/id"_s;

TEST_F(SSHConfigImportModelTest, ReplaceKeepsIdentityAndClearsCredentials)
{
    const Host saved = richHost();
    m_env.hosts().upsert(saved);
    // Every kind of secret is set and a last tmux session is remembered, so that replace has
    // something to remove.
    for (const KeychainSecretKind kind : allKinds)
        m_env.setSecret(saved.id, kind, u"secret"_s);
    rememberLastTmuxSession(u"dev"_s, saved.id);

    open(replacingConfig);
    m_model.setDuplicatePolicy(u"replace"_s);
    importSelected(m_model);
    ASSERT_EQ(m_env.hosts().hosts().size(), 1);
    expectReplaced(saved, m_env.hosts().hosts().first());
    // All four secrets and the remembered tmux session are gone for the kept id.
    for (const KeychainSecretKind kind : allKinds)
        EXPECT_FALSE(m_env.hasSecret(saved.id, kind));
    EXPECT_FALSE(lastTmuxSession(saved.id));
    EXPECT_EQ(m_model.summaryMessage(), u"Import result: 1 replaced."_s);
}

TEST_F(SSHConfigImportModelTest, KeyringFailureLeavesTheHostUnchangedAndSaysSo)
{
    const Host saved = richHost();
    m_env.hosts().upsert(saved);
    // The host as the store holds it, to compare against after the failed replace.
    const Host stored = m_env.hosts().hosts().first();
    m_env.setSecret(saved.id, KeychainSecretKind::password, u"secret"_s);
    rememberLastTmuxSession(u"dev"_s, saved.id);

    open(replacingConfig + u"\nHost fresh"_s);
    m_model.setDuplicatePolicy(u"replace"_s);
    // From here every secret store call fails as access denied, so the old credentials cannot be
    // removed.
    m_env.secrets().setFailure(SecretStore::Status::AccessDenied);
    importSelected(m_model);
    m_env.secrets().setFailure(std::nullopt);

    // web stays and fresh is still imported; only the replace is given up.
    EXPECT_EQ(savedNames(), (QStringList{u"web"_s, u"fresh"_s}));
    // The saved web host is exactly as before, and its password and tmux session are untouched.
    EXPECT_EQ(m_env.hosts().hosts().first(), stored);
    EXPECT_TRUE(m_env.hasSecret(saved.id, KeychainSecretKind::password));
    EXPECT_EQ(lastTmuxSession(saved.id), u"dev"_s);
    // Something was written, so the title stays the imported one and the refusal is reported in
    // the message.
    EXPECT_EQ(m_model.summaryTitle(), u"SSH Config Imported"_s);
    EXPECT_EQ(m_model.summaryMessage(),
              u"Import result: 1 new, 1 not replaced. The system keyring could not remove the old credentials, so "
              u"those hosts were left unchanged."_s);
}

TEST_F(SSHConfigImportModelTest, NothingWrittenKeepsTheSheetOpen)
{
    // Both aliases clash with saved hosts, and the default policy skips them.
    m_env.hosts().upsertAll({testHost(1, u"a"_s), testHost(2, u"b"_s)});
    open(u"Host a b"_s);
    importSelected(m_model);
    // Nothing was written: the title and an OK button say so, and finishing emits no finished, so
    // the sheet stays open.
    EXPECT_EQ(m_model.summaryTitle(), u"No Hosts Imported"_s);
    EXPECT_EQ(m_model.summaryMessage(), u"Import result: 2 skipped."_s);
    EXPECT_EQ(m_model.summaryButtonTitle(), u"OK"_s);
    QSignalSpy finished(&m_model, &SSHConfigImportModel::finished);
    m_model.finishSummary();
    EXPECT_EQ(finished.size(), 0);
    // A second run with another policy works on the same selection.
    m_model.setDuplicatePolicy(u"createCopy"_s);
    importSelected(m_model);
    EXPECT_EQ(savedNames(), (QStringList{u"a"_s, u"a (2)"_s, u"b"_s, u"b (2)"_s}));
}

// The same replace against the system's Secret Service, inside the test
// keyring session only.
TEST(SSHConfigImportRealKeyring, ReplaceRemovesTheFourItems)
{
    // Runs only when the environment variable marks a test keyring session and is skipped
    // everywhere else.
    if (qEnvironmentVariableIsEmpty("OTTAVEL_TEST_SECRET_SERVICE"))
        GTEST_SKIP() << "Not inside the test keyring session.";
    QtKeychainSecretStore keyring;
    // Installed as the shared store for everything in the block below, and unset only after that
    // scope ends, so the model and the store are gone first.
    SecretStore::setShared(&keyring);
    {
        QTemporaryDir dir;
        ScopedUserDefaults defaults;
        // The host store writes into the temporary directory only.
        HostStoreDevice device(dir.filePath(u"data"_s), dir.filePath(u"cloud"_s));
        Host saved = richHost();
        // A fresh id keeps these keyring items apart from items any other run may have left.
        saved.id = QUuid::createUuid();
        device.store.upsert(saved);
        // Each save must succeed against the real keyring, or the removal checks below would prove
        // nothing.
        for (const KeychainSecretKind kind : allKinds)
            ASSERT_EQ(KeychainSecrets::save(u"secret"_s, KeychainSecrets::account(saved.id, kind), false, true),
                      SecretStore::Status::Success);
        SSHConfigImportModel model;
        model.setStore(&device.store);
        model.setDocument(document(replacingConfig));
        model.setDefaultUsername(u"me"_s);
        model.setDuplicatePolicy(u"replace"_s);
        importSelected(model);
        expectReplaced(saved, device.store.hosts().first());
        for (const KeychainSecretKind kind : allKinds)
            EXPECT_FALSE(KeychainSecrets::read(KeychainSecrets::account(saved.id, kind)));
    }
    SecretStore::setShared(nullptr);
}

} // namespace
