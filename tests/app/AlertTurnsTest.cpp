#include "support/app/InlineQmlWindow.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/CollectedWarnings.h"
#include "support/ScopedUserDefaults.h"

#include <QPointer>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Alerts that take turns, as the sessions' do, one of them held by an item
// that can go; and one alert that does not.
const QByteArray alertsQml = R"(
    import QtQuick
    import QtQuick.Controls
    import Ottavel
    ApplicationWindow {
        visible: true
        property bool firstWanted
        property bool heldWanted
        property bool lastWanted
        property bool apartWanted
        property bool holderShown: true
        OttavPopupStack {}
        component Alert: OttavAlert {
            title: objectName
            message: "Something happened."
            defaultItem: ok
            OttavCapsuleButtonStyle { id: ok; text: "OK" }
        }
        Alert { objectName: "first"; takesTurns: true; wanted: firstWanted }
        Loader {
            active: holderShown
            sourceComponent: Item {
                Alert { objectName: "held"; takesTurns: true; wanted: heldWanted }
            }
        }
        Alert { objectName: "last"; takesTurns: true; wanted: lastWanted }
        Alert { objectName: "apart"; wanted: apartWanted }
    })";

class AlertTurns : public ::testing::Test
{
protected:
    // The window draws once first, as a person's would have long before an
    // alert comes: every alert is then laid out at its width before it opens.
    void SetUp() override
    {
        ASSERT_NE(m_shown.show(alertsQml, {390, 844}), nullptr);
        ASSERT_TRUE(m_shown.rendered());
    }

    void set(const char *name, bool value) { m_shown.window()->setProperty(name, value); }
    QObject *alert(const QString &name) const { return m_shown.window()->findChild<QObject *>(name); }
    bool isOpen(const QString &name) const
    {
        QObject *found = alert(name);
        return found && found->property("opened").toBool();
    }
    // The alerts that are open or opening, by name.
    QStringList shown() const
    {
        QStringList names;
        for (const QString name : {u"first"_s, u"held"_s, u"last"_s, u"apart"_s}) {
            if (alert(name) && alert(name)->property("visible").toBool())
                names << name;
        }
        return names;
    }

    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    InlineQmlWindow m_shown;
};

} // namespace

// Wanted together, they open one after another in the order they were
// wanted; one that goes while it waits is passed over, and one wanted again
// waits behind those already in line. An alert that does not take turns
// opens at once. The window then closes with two alerts open.
TEST_F(AlertTurns, AlertsWantedTogetherOpenOneAtATimeInTheOrderAsked)
{
    const CollectedWarnings warnings;
    set("firstWanted", true);
    set("heldWanted", true);
    set("lastWanted", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isOpen(u"first"_s); }));
    EXPECT_EQ(shown(), QStringList{u"first"_s});

    const QPointer<QObject> held = alert(u"held"_s);
    set("holderShown", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held; }));
    set("firstWanted", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isOpen(u"last"_s); })) << "the line stalled at an alert that went";
    EXPECT_EQ(shown(), QStringList{u"last"_s});

    set("firstWanted", true);
    set("apartWanted", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isOpen(u"apart"_s); }));
    EXPECT_EQ(shown(), (QStringList{u"last"_s, u"apart"_s}));
    set("lastWanted", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isOpen(u"first"_s); }));
    EXPECT_EQ(shown(), (QStringList{u"first"_s, u"apart"_s}));
    EXPECT_EQ(warnings.fromQml(), QStringList());
}
