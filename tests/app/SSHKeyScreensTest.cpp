#include "app/SSHKeyImportModel.h"
#include "app/SSHKeyListModel.h"
#include "hosts/HostEditorModel.h"
#include "keys/Ed25519PrivateKey.h"
#include "keys/OpenSSHPrivateKeyImport.h"
#include "keys/SSHKeyIdentity.h"
#include "support/GeneratedKey.h"
#include "support/CollectedWarnings.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The app's window with the app's own stores and the test session's keyring.
class SSHKeyScreensTest : public ::testing::Test
{
protected:
    QQuickItem *shown(const QString &name) { return window.shown(name); }
    bool clickShown(const QString &name) { return window.clickShown(name); }
    static void scrollIntoView(QQuickItem *target) { ShownMainWindow::scrollIntoView(target); }
    bool isGone(const QString &name)
    {
        return QTest::qWaitFor([&] {
            for (QQuickItem *candidate : window.items(name)) {
                if (candidate->isVisible())
                    return false;
            }
            return true;
        });
    }
    // "+" then "New Host" on the host list: the editor's model, once it is up.
    void openNewHostEditor(HostEditorModel *&editor)
    {
        ASSERT_TRUE(clickShown(u"addHostButton"_s));
        ASSERT_TRUE(clickShown(u"newHostItem"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = window.window()->findChild<HostEditorModel *>()); }));
    }
    // Warnings from the key screens and their sheets.
    QStringList keyScreenWarnings() const
    {
        return warnings.mentioning({u"SSHKey"_s, u"PublicKey"_s, u"PrivateKey"_s, u"OttavSheet"_s,
                                    u"HostCredentials"_s, u"HostSavedKey"_s});
    }

    CollectedWarnings warnings;
    ScopedUserDefaults defaults;
    ScopedOttavelApp app;
    ShownMainWindow window;
};

} // namespace

// Host list, a host's editor, "Manage SSH Keys", Generate: the public-key
// sheet shows the new line once the generate sheet has gone, and Copy puts
// exactly that line on the clipboard.
TEST_F(SSHKeyScreensTest, EditorReachesTheKeyListWhoseGeneratedKeyIsShownAndCopied)
{
    ASSERT_TRUE(std::holds_alternative<SSHKeyIdentity>(generatedKey(*app->sshKeyStore(), u"Existing"_s, {})));
    ASSERT_TRUE(window.load());
    HostEditorModel *editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(openNewHostEditor(editor));
    editor->credentials()->setPrivateKeySource(u"savedKey"_s);

    ASSERT_TRUE(clickShown(u"manageKeysRow"_s));
    QQuickItem *keyList = shown(u"keyListView"_s);
    ASSERT_NE(keyList, nullptr);
    EXPECT_EQ(keyList->property("count").toInt(), 1);
    ASSERT_TRUE(clickShown(u"addKeyButton"_s));
    ASSERT_TRUE(clickShown(u"generateKeyItem"_s));
    QQuickItem *nameField = shown(u"keyNameField"_s);
    ASSERT_NE(nameField, nullptr);
    EXPECT_EQ(nameField->property("text").toString(), u"Ottavel Key"_s);
    // The suggested name has the keyboard, selected: typing replaces it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return nameField->hasActiveFocus(); }));
    for (const QChar letter : u"build box"_s)
        QTest::keyClick(window.window(), letter.toLatin1());
    EXPECT_EQ(nameField->property("text").toString(), u"build box"_s);
    ASSERT_TRUE(clickShown(u"generateButton"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->sshKeyStore()->identities().size() == 2; }));

    const QList<SSHKeyIdentity> identities = app->sshKeyStore()->identities();
    ASSERT_EQ(identities.size(), 2);
    const auto found = std::ranges::find(identities, u"build box"_s, &SSHKeyIdentity::name);
    ASSERT_NE(found, identities.cend()) << "the typed name did not replace the suggested one";
    const SSHKeyIdentity made = *found;
    EXPECT_TRUE(isGone(u"generateButton"_s));
    QQuickItem *line = shown(u"publicKeyText"_s);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("text").toString(), made.publicKey);
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(clickShown(u"copyPublicKeyButton"_s));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), made.publicKey);
    EXPECT_EQ(shown(u"copyPublicKeyButton"_s)->property("text").toString(), u"Copied"_s);
    ASSERT_TRUE(clickShown(u"doneButton"_s));
    EXPECT_TRUE(isGone(u"publicKeyText"_s));
    EXPECT_EQ(keyList->property("count").toInt(), 2);

    // Back in the editor, the new key is offered by the saved-key picker.
    ASSERT_TRUE(clickShown(u"backButton"_s));
    EXPECT_TRUE(isGone(u"keyListView"_s));
    EXPECT_EQ(editor->credentials()->savedKeyOptions().size(), 3);
    EXPECT_TRUE(keyScreenWarnings().isEmpty()) << keyScreenWarnings().join(u'\n').toStdString();
}

// "Generate Per-Host Key" opens the public-key sheet for the new key, and
// "Show Public Key" opens it again after it was closed.
TEST_F(SSHKeyScreensTest, EditorShowsTheLineOfAGeneratedPerHostKey)
{
    ASSERT_TRUE(window.load());
    HostEditorModel *editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(openNewHostEditor(editor));
    EXPECT_TRUE(isGone(u"showPublicKeyButton"_s));
    ASSERT_TRUE(clickShown(u"generateKeyButton"_s));
    QQuickItem *line = shown(u"publicKeyText"_s);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("text").toString(), editor->credentials()->generatedPublicKey());
    ASSERT_TRUE(clickShown(u"doneButton"_s));
    EXPECT_TRUE(isGone(u"publicKeyText"_s));
    EXPECT_FALSE(editor->showPublicKeySheet());
    // A touch tap reopens it, as a click does.
    QQuickItem *show = shown(u"showPublicKeyButton"_s);
    ASSERT_NE(show, nullptr);
    scrollIntoView(show);
    window.renderFrame();
    static QPointingDevice *touchScreen = QTest::createTouchDevice();
    const QPoint at = show->mapToScene({show->width() / 2, show->height() / 2}).toPoint();
    QTest::touchEvent(window.window(), touchScreen).press(0, at);
    QTest::touchEvent(window.window(), touchScreen).release(0, at);
    EXPECT_NE(shown(u"publicKeyText"_s), nullptr);
    EXPECT_TRUE(keyScreenWarnings().isEmpty()) << keyScreenWarnings().join(u'\n').toStdString();
}

// A pasted key is the host's own key as much as a generated one: once its
// halves are checked, "Show Public Key" shows its line.
TEST_F(SSHKeyScreensTest, EditorShowsTheLineOfAPastedPerHostKey)
{
    const auto key = Ed25519PrivateKey::generate();
    ASSERT_TRUE(key);
    const QString line = SSHKeyIdentity::openSSHPublicKeyLine(key->rawPublicKey(), {});
    ASSERT_TRUE(window.load());
    HostEditorModel *editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(openNewHostEditor(editor));
    QQuickItem *field = shown(u"privateKeyArea"_s);
    ASSERT_NE(field, nullptr);
    scrollIntoView(field);
    field->forceActiveFocus();
    QGuiApplication::clipboard()->setText(key->openSSHPrivateKeyText(u"pasted"_s));
    QTest::keyClick(window.window(), Qt::Key_V, Qt::ControlModifier);

    QQuickItem *show = shown(u"showPublicKeyButton"_s);
    ASSERT_NE(show, nullptr);
    scrollIntoView(show);
    ASSERT_TRUE(clickShown(u"showPublicKeyButton"_s));
    QQuickItem *shownLine = shown(u"publicKeyText"_s);
    ASSERT_NE(shownLine, nullptr);
    EXPECT_EQ(shownLine->property("text").toString().trimmed(), line);
    ASSERT_TRUE(clickShown(u"doneButton"_s));
    EXPECT_TRUE(isGone(u"publicKeyText"_s));

    // Emptied, the field leaves nothing to show.
    field->setProperty("text", QString());
    EXPECT_TRUE(isGone(u"showPublicKeyButton"_s));
    EXPECT_TRUE(keyScreenWarnings().isEmpty()) << keyScreenWarnings().join(u'\n').toStdString();
}

namespace {

// A text of `bytes` bytes of UTF-8.
QString textOfBytes(qsizetype bytes)
{
    return QString(bytes, u'k');
}

qsizetype utf8Size(QQuickItem *field)
{
    return field->property("text").toString().toUtf8().size();
}

void commitInputMethodText(QQuickItem *field, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
}

} // namespace

// Both key fields (the host editor's and the import sheet's) take a key by
// any way in, and refuse, before it is laid out, whatever would take them
// past a key text's bound: a paste by Ctrl+V or Shift+Insert, input-method
// text, or typing at the bound. A note says so until the text changes.
TEST_F(SSHKeyScreensTest, KeyFieldsNeverHoldMoreThanAKeyText)
{
    ASSERT_TRUE(window.load());
    HostEditorModel *editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(openNewHostEditor(editor));
    editor->credentials()->setAuthMethod(u"privateKey"_s);
    QQuickItem *editorField = shown(u"privateKeyArea"_s);
    ASSERT_NE(editorField, nullptr);

    const auto check = [&](QQuickItem *field) {
        const auto refusalShown = [&] {
            QQuickItem *note = ShownMainWindow::childOf(field->parentItem(), u"privateKeyRefusal"_s);
            return note && note->isVisible();
        };
        scrollIntoView(field);
        field->forceActiveFocus();
        const QString key = u"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"_s;
        const QString oversized = textOfBytes(maximumPrivateKeyTextSize + 1);

        QGuiApplication::clipboard()->setText(oversized);
        QTest::keyClick(window.window(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(window.window(), Qt::Key_Insert, Qt::ShiftModifier);
        commitInputMethodText(field, oversized);
        EXPECT_EQ(field->property("text").toString(), QString());
        EXPECT_TRUE(refusalShown());

        QGuiApplication::clipboard()->setText(key);
        QTest::keyClick(window.window(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->property("text").toString(), key);
        EXPECT_FALSE(refusalShown());

        // Two bytes short of the bound: a two-byte letter still fits, then
        // nothing more; a selection that is replaced makes room again.
        field->setProperty("text", textOfBytes(maximumPrivateKeyTextSize - 2));
        field->setProperty("cursorPosition", field->property("length"));
        QTest::sendKeyEvent(QTest::Click, window.window(), Qt::Key_Eacute, u"\u00e9"_s, Qt::NoModifier);
        QTest::keyClick(window.window(), 'a');
        QTest::keyClick(window.window(), 'b');
        EXPECT_EQ(utf8Size(field), maximumPrivateKeyTextSize);
        EXPECT_TRUE(refusalShown());
        field->setProperty("text", textOfBytes(maximumPrivateKeyTextSize));
        QMetaObject::invokeMethod(field, "select", Q_ARG(int, 0), Q_ARG(int, int(key.size())));
        QGuiApplication::clipboard()->setText(key);
        QTest::keyClick(window.window(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(utf8Size(field), maximumPrivateKeyTextSize);
        EXPECT_TRUE(field->property("text").toString().startsWith(key));
        field->setProperty("text", QString());
    };
    check(editorField);

    editor->credentials()->setPrivateKeySource(u"savedKey"_s);
    ASSERT_TRUE(clickShown(u"manageKeysRow"_s));
    ASSERT_TRUE(clickShown(u"addKeyButton"_s));
    ASSERT_TRUE(clickShown(u"importKeyItem"_s));
    QQuickItem *importField = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QQuickItem *candidate : window.items(u"privateKeyArea"_s)) {
            if (candidate != editorField && candidate->isVisible())
                importField = candidate;
        }
        return importField != nullptr;
    }));
    check(importField);

    // The Paste button, pressed again and again, with a key whose line ends
    // the field makes its own (CR LF, a line separator): the field and the
    // sheet's model end up holding the same text.
    auto *importer = window.window()->findChild<SSHKeyImportModel *>();
    ASSERT_NE(importer, nullptr);
    for (const QString &key : {u"-----BEGIN OPENSSH PRIVATE KEY-----\r\nb3Bl\r\n"_s,
                               u"-----BEGIN OPENSSH PRIVATE KEY-----\u2028b3Bl\u2028"_s}) {
        QGuiApplication::clipboard()->setText(key);
        for (int press = 0; press < 3; ++press)
            ASSERT_TRUE(clickShown(u"pasteButton"_s));
        EXPECT_EQ(importField->property("text").toString(), u"-----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl\n"_s);
        EXPECT_EQ(importer->privateKey(), importField->property("text").toString());
    }
    EXPECT_TRUE(keyScreenWarnings().isEmpty()) << keyScreenWarnings().join(u'\n').toStdString();
}
