/*
 * Tests the tunnel control sheet and the profile editor. Each form case sets all four fields, then
 * checks the first message the form reports, so the rows depend on the order of the checks, and
 * that order differs between the two models. The editor tests then follow a new profile through
 * name suggestion, saving with trimmed fields, and reopening it for an edit. The last test covers
 * saves into a read-only folder that are retried later.
 */
#include "common/UuidText.h"
#include "tunnels/LocalTunnelModel.h"
#include "tunnels/TunnelControlSheetModel.h"
#include "tunnels/TunnelProfileEditorModel.h"
#include "tunnels/TunnelStore.h"
#include "support/ReadOnlyFolder.h"
#include "support/ScopedStoreKeeper.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The four fields of a forward as typed, before any trimming or port parsing.
struct Form
{
    QString bind;
    QString localPort;
    QString remote;
    QString remotePort;
};

// The hostname keeps its surrounding spaces, and sshText shows them as given.
Host someHost()
{
    Host host;
    host.id = UuidText::make();
    host.name = u"db box"_s;
    host.hostname = u" db.example "_s;
    host.port = 22022;
    host.username = u"ops"_s;
    return host;
}

} // namespace

TEST(TunnelFormsTest, SheetFormChecksInOrder)
{
    // The sheet checks the bind host, then the remote host, then the local port, then the remote
    // port. For example, the row with local port "0" and remote " " reports the remote host. Blank
    // text counts as empty. A local port of " 8080 ", "+8080" or "08080" passes, while "80 80",
    // "80a" and "0" fail.
    const struct
    {
        Form form;
        QString message;
    } cases[] = {
        {{u""_s, u""_s, u""_s, u""_s}, u"Enter a local bind host."_s},
        {{u"   "_s, u"8080"_s, u"h"_s, u"1"_s}, u"Enter a local bind host."_s},
        {{u"127.0.0.1"_s, u"0"_s, u" "_s, u"x"_s}, u"Enter a remote host."_s},
        {{u"127.0.0.1"_s, u"0"_s, u"h"_s, u"x"_s}, u"Local port must be 1\u201365535."_s},
        {{u"127.0.0.1"_s, u"80 80"_s, u"h"_s, u"1"_s}, u"Local port must be 1\u201365535."_s},
        {{u"127.0.0.1"_s, u"80a"_s, u"h"_s, u"1"_s}, u"Local port must be 1\u201365535."_s},
        {{u"127.0.0.1"_s, u" 8080 "_s, u"h"_s, u"-1"_s}, u"Remote port must be 1\u201365535."_s},
        {{u"127.0.0.1"_s, u"+8080"_s, u"h"_s, u"65536"_s}, u"Remote port must be 1\u201365535."_s},
        {{u"127.0.0.1"_s, u"08080"_s, u" h "_s, u"22"_s}, QString()},
    };
    LocalTunnelModel tunnels;
    TunnelControlSheetModel sheet;
    sheet.setTunnelModel(&tunnels);
    sheet.setHost(QVariant::fromValue(someHost()));
    EXPECT_EQ(sheet.sshText(), u"ops@ db.example :22022"_s);
    EXPECT_TRUE(sheet.canStartAdHoc()) << "the defaults are a valid forward";
    for (const auto &c : cases) {
        sheet.setLocalBindHost(c.form.bind);
        sheet.setLocalPortText(c.form.localPort);
        sheet.setRemoteHost(c.form.remote);
        sheet.setRemotePortText(c.form.remotePort);
        // The local port text is streamed so a failing expectation shows which row it came from.
        EXPECT_EQ(sheet.formMessage(), c.message) << c.form.localPort.toStdString();
        // Validity and the ad hoc start both follow from the message being empty.
        EXPECT_EQ(sheet.hasValidForm(), c.message.isEmpty());
        EXPECT_EQ(sheet.canStartAdHoc(), c.message.isEmpty());
    }
    // The last row is still set after the loop, so the new profile carries port 8080 parsed from
    // "08080" and the remote host "h" trimmed from " h ".
    const QVariantMap forward = sheet.configurationForNewProfile();
    EXPECT_EQ(forward.value(u"localPort"_s).toLongLong(), 8080);
    EXPECT_EQ(forward.value(u"remoteHost"_s).toString(), u"h"_s);
}

TEST(TunnelFormsTest, EditorChecksSuggestsANameAndSavesTrimmed)
{
    // The editor checks the name first, then the bind host, then the local port before the remote
    // host. So the row with port 65536 and an empty remote host reports the port.
    const struct
    {
        QString name;
        Form form;
        QString message;
    } cases[] = {
        {u"  "_s, {u"127.0.0.1"_s, u"1"_s, u"h"_s, u"1"_s}, u"Enter a profile name."_s},
        {u"db"_s, {u""_s, u"0"_s, u"h"_s, u"0"_s}, u"Enter a local bind host."_s},
        {u"db"_s, {u"127.0.0.1"_s, u"65536"_s, u""_s, u"0"_s}, u"Local port must be 1\u201365535."_s},
        {u"db"_s, {u"127.0.0.1"_s, u"1"_s, u""_s, u"0"_s}, u"Enter a remote host."_s},
        {u"db"_s, {u"127.0.0.1"_s, u"1"_s, u"h"_s, u"letters"_s}, u"Remote port must be 1\u201365535."_s},
        {u"db"_s, {u"127.0.0.1"_s, u"1"_s, u"h"_s, u"2"_s}, QString()},
    };
    TunnelProfileEditorModel editor;
    for (const auto &c : cases) {
        editor.setName(c.name);
        editor.setLocalBindHost(c.form.bind);
        editor.setLocalPortText(c.form.localPort);
        editor.setRemoteHost(c.form.remote);
        editor.setRemotePortText(c.form.remotePort);
        EXPECT_EQ(editor.validationMessageText(), c.message);
    }
    EXPECT_EQ(TunnelProfileEditorModel::suggestedName(u"127.0.0.1"_s, 5432), u"localhost:5432"_s);
    EXPECT_EQ(TunnelProfileEditorModel::suggestedName(u"db.internal"_s, 80), u"db.internal:80"_s);
    EXPECT_EQ(TunnelProfileEditorModel::suggestedName(u"::1"_s, 80), u"::1:80"_s);

    QTemporaryDir folder;
    TunnelStore store(folder.filePath(u"tunnels.json"_s));
    const Host host = someHost();
    TunnelProfileEditorModel fresh;
    fresh.setTunnelStore(&store);
    fresh.setHost(QVariant::fromValue(host));
    // The remote host is padded with spaces so that load can be seen trimming it.
    fresh.setInitialConfiguration({{u"localBindHost"_s, u"127.0.0.1"_s}, {u"localPort"_s, 8080},
                                   {u"remoteHost"_s, u" 127.0.0.1 "_s}, {u"remotePort"_s, 8080}});
    fresh.load();
    EXPECT_EQ(fresh.title(), u"New Tunnel"_s);
    EXPECT_EQ(fresh.name(), u"localhost:8080"_s);
    EXPECT_EQ(fresh.remoteHost(), u"127.0.0.1"_s);
    // The suggestion follows the remote end, and holds while a port is
    // half typed, until the person edits the name.
    fresh.setRemotePortText(u""_s);
    EXPECT_EQ(fresh.name(), u"localhost:8080"_s);
    fresh.setRemotePortText(u"443"_s);
    fresh.setLocalPortText(u"8443"_s);
    EXPECT_EQ(fresh.name(), u"localhost:443"_s);
    fresh.setRemoteHost(u" web.internal "_s);
    EXPECT_EQ(fresh.name(), u"web.internal:443"_s);
    // After the name is set by hand, later field changes stop renaming it. The editor keeps the
    // spaces, and save trims them off.
    fresh.setName(u"  web  "_s);
    fresh.setRemotePortText(u"444"_s);
    EXPECT_EQ(fresh.name(), u"  web  "_s);
    fresh.setAutoStart(true);
    fresh.save();
    ASSERT_EQ(store.profiles().size(), 1);
    const TunnelProfile saved = store.profiles().first();
    EXPECT_EQ(saved.name, u"web"_s);
    EXPECT_EQ(saved.hostID, host.id);
    EXPECT_TRUE(saved.autoStart);

    TunnelProfileEditorModel edit;
    edit.setTunnelStore(&store);
    edit.setHost(QVariant::fromValue(host));
    // Loading by id refills the form from the stored profile, including the local port 8443 typed
    // before the first save.
    edit.setExistingProfileId(UuidText::toString(saved.id));
    edit.load();
    EXPECT_EQ(edit.title(), u"Edit Tunnel"_s);
    EXPECT_EQ(edit.localPortText(), u"8443"_s);
    EXPECT_TRUE(edit.autoStart());
    edit.save();
    EXPECT_EQ(store.profiles().size(), 1) << "an edit keeps the id";
    // The edit overwrites the one profile, and its modification time does not go backwards.
    EXPECT_GE(store.profiles().first().modifiedAt, saved.modifiedAt);
}

TEST(TunnelFormsTest, EditorWithoutAStartingPointNeedsAName)
{
    // With no initial configuration, load fills in default fields but no name, so saving is
    // blocked.
    TunnelProfileEditorModel editor;
    editor.load();
    EXPECT_EQ(editor.localBindHost(), u"127.0.0.1"_s);
    EXPECT_EQ(editor.remotePortText(), u"8080"_s);
    EXPECT_EQ(editor.validationMessageText(), u"Enter a profile name."_s);
    EXPECT_FALSE(editor.canSave());
}

// A new profile whose save could not write its file, saved again, is one
// profile: in the list, and in the file once the folder takes writes.
TEST(TunnelFormsTest, ANewProfileSavedAgainAfterAFailedSaveIsOneProfile)
{
    QTemporaryDir root;
    const QString data = root.filePath(u"data"_s);
    ScopedStoreKeeper keeper;
    TunnelStore store(data + u"/tunnels.json"_s);
    // The data folder is made read-only, so the store cannot write its file.
    ReadOnlyFolder readOnly(data);
    ASSERT_TRUE(readOnly.isValid()) << readOnly.errorString().toStdString();

    TunnelProfileEditorModel editor;
    editor.setTunnelStore(&store);
    editor.setHost(QVariant::fromValue(someHost()));
    editor.setInitialConfiguration({{u"localBindHost"_s, u"127.0.0.1"_s}, {u"localPort"_s, 8080},
                                    {u"remoteHost"_s, u"127.0.0.1"_s}, {u"remotePort"_s, 80}});
    editor.load();
    QSignalSpy saved(&editor, &TunnelProfileEditorModel::saved);
    // Both saves fail with a read-only error. Dismissing the error clears it before the next try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        editor.save();
        EXPECT_TRUE(editor.saveErrorMessage().contains(u"read-only"_s)) << editor.saveErrorMessage().toStdString();
        editor.dismissSaveError();
    }
    // The profile is listed once and the title is still New Tunnel, so the retry neither added a
    // duplicate nor turned into an edit.
    EXPECT_EQ(store.profiles().size(), 1);
    EXPECT_EQ(editor.title(), u"New Tunnel"_s);

    readOnly.makeWritable();
    editor.save();
    // The saved signal fires only for the save that reached the file. A fresh store reading that
    // file finds exactly one profile.
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(TunnelStore(data + u"/tunnels.json"_s).profiles().size(), 1);
}
