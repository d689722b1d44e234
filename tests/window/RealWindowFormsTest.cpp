#include "window/support/RealWindow.h"

#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Forms at phone width in a real X11 window, pressed with the X server's
// pointer: what a person's click lands on. Run by tests/window/run-in-x11.sh.
class RealWindowForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RealWindow::show(m_main, {390, 844}));
    }

    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    ScopedSecretStore m_secrets;
    ShownMainWindow m_main;
};

// A new host with an empty key box: the passphrase field under it takes
// its click and the keyboard, and no key is generated behind it.
TEST_F(RealWindowForms, PassphraseFieldTakesItsClickAtPhoneWidth)
{
    QObject *hosts = m_main.item(u"hostListView"_s)->property("listModel").value<QObject *>();
    QMetaObject::invokeMethod(hosts, "createHost");
    QQuickItem *editorPage = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<QQuickItem *> shown = m_main.items(u"nameField"_s);
        editorPage = shown.isEmpty() ? nullptr : shown.first();
        return editorPage && editorPage->isVisible();
    }));
    QQuickItem *editor = editorPage;
    while (editor && !editor->property("editor").isValid())
        editor = editor->parentItem();
    ASSERT_TRUE(editor);
    QObject *credentials = editor->property("editor").value<QObject *>()->property("credentials").value<QObject *>();
    credentials->setProperty("authMethod", u"privateKey"_s);

    QQuickItem *passphrase = m_main.revealed(u"passphraseField"_s);
    ASSERT_TRUE(passphrase);
    ASSERT_TRUE(RealWindow::click(m_main, passphrase));
    EXPECT_TRUE(QTest::qWaitFor([&] { return passphrase->hasActiveFocus(); })) << "the click went elsewhere";
    EXPECT_TRUE(credentials->property("generatedPublicKey").toString().isEmpty()) << "the click generated a key";
}

} // namespace
