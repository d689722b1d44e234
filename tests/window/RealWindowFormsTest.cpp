#include "window/support/RealWindow.h"

#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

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

    // Opens the host editor for a new host as a person does, from the "+"
    // menu; its name field, once shown.
    QQuickItem *newHostForm()
    {
        EXPECT_TRUE(RealWindow::click(m_main, m_main.shown(u"addHostButton"_s)));
        EXPECT_TRUE(RealWindow::click(m_main, m_main.shown(u"newHostItem"_s)));
        QQuickItem *name = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QList<QQuickItem *> shown = m_main.items(u"nameField"_s);
            name = shown.isEmpty() ? nullptr : shown.first();
            return name && name->isVisible();
        }));
        return name;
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
    QQuickItem *editor = newHostForm();
    ASSERT_TRUE(editor);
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

// A new host takes typing at once, in its name; Tab into the port selects
// its 22, which typing replaces; and each field or control that Tab reaches
// is scrolled into view, below the fold too.
TEST_F(RealWindowForms, NewHostTakesTypingAtOnceAndItsFormFollowsTab)
{
    QQuickItem *name = newHostForm();
    ASSERT_TRUE(name);
    ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasActiveFocus(); })) << "no field has the keyboard";
    ASSERT_TRUE(RealWindow::type(u"web"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return name->property("text").toString() == u"web"_s; }))
        << name->property("text").toString().toStdString();

    QQuickItem *port = m_main.shown(u"portField"_s);
    ASSERT_TRUE(port && RealWindow::key(u"Tab"_s) && RealWindow::key(u"Tab"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port->hasActiveFocus(); }));
    EXPECT_EQ(port->property("selectedText").toString().toStdString(), "22");
    ASSERT_TRUE(RealWindow::type(u"42400"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return port->property("text").toString() == u"42400"_s; }))
        << port->property("text").toString().toStdString();

    QQuickItem *form = port->parentItem();
    while (form && !form->inherits("QQuickFlickable"))
        form = form->parentItem();
    ASSERT_TRUE(form);
    QQuickItem *content = form->property("contentItem").value<QQuickItem *>();
    qreal deepest = 0;
    for (int press = 0; press < 30 && !HasFailure(); ++press) {
        QQuickItem *before = m_main.window()->activeFocusItem();
        ASSERT_TRUE(RealWindow::key(u"Tab"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.window()->activeFocusItem() != before; }));
        QQuickItem *stop = m_main.window()->activeFocusItem();
        if (!content->isAncestorOf(stop))
            break;
        // Where the form has come to rest once it has scrolled.
        ASSERT_TRUE(RealWindow::waitUntilStill(m_main, stop));
        const QRectF shown = stop->mapRectToItem(form, stop->boundingRect());
        EXPECT_TRUE(shown.top() >= 0 && shown.bottom() <= form->height())
            << stop->objectName().toStdString() << " at " << shown.top() << ".." << shown.bottom() << " of "
            << form->height();
        deepest = std::max(deepest, stop->mapRectToItem(content, stop->boundingRect()).bottom());
    }
    EXPECT_GT(deepest, form->height()) << "Tab never went below the fold";
}

} // namespace
