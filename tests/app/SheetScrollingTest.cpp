#include "support/app/InlineQmlWindow.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedUserDefaults.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The snippet editor in a sheet over the snippet list's sheet, as the
// terminal shows it, at phone size: a form taller than the window.
const QByteArray editorQml = R"(
    import QtQuick
    import QtQuick.Controls
    import Ottavel
    ApplicationWindow {
        visible: true
        OttavThemeInstaller {}
        OttavPopupStack {}
        SnippetSheet {
            wanted: true
            content: Component {
                Item {
                    SnippetSheet {
                        wanted: true
                        content: Component {
                            SnippetEditor {
                                snippetStore: OttavelApp.snippetStore
                                hostStore: OttavelApp.hostStore
                                defaultHostID: "00000000-0000-0000-0000-000000000000"
                            }
                        }
                    }
                }
            }
        }
    })";

class SheetScrolling : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(m_shown.show(editorQml, {390, 844}), nullptr); }

    // The scrolling form holding the named item.
    static QQuickItem *formOf(QQuickItem *item)
    {
        for (QQuickItem *parent = item->parentItem(); parent; parent = parent->parentItem()) {
            if (parent->inherits("QQuickFlickable"))
                return parent;
        }
        return nullptr;
    }
    static qreal contentY(QQuickItem *form) { return form->property("contentY").toReal(); }

    void wheel(QQuickItem *over, int degrees)
    {
        ASSERT_TRUE(m_shown.rendered());
        const QPointF at = over->mapToScene(over->boundingRect().center());
        QWheelEvent event(at, m_shown.window()->mapToGlobal(at), {}, {0, -degrees * 8}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_shown.window(), &event);
    }

    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    InlineQmlWindow m_shown;
};

} // namespace

// The form scrolls by the wheel wherever the pointer is over it, its fields
// and the command box included, and by a drag of the mouse or a finger (a
// mouse drag on a field selects its text instead).
TEST_F(SheetScrolling, TheSnippetEditorScrollsByWheelAndDrag)
{
    QQuickItem *grid = m_shown.shown(u"symbolGrid"_s);
    ASSERT_NE(grid, nullptr);
    QQuickItem *form = formOf(grid);
    ASSERT_NE(form, nullptr);
    EXPECT_GT(form->property("contentHeight").toReal(), form->height());

    wheel(grid, 120);
    EXPECT_TRUE(QTest::qWaitFor([&] { return contentY(form) > 40; })) << "over the icons";
    const qreal afterWheel = contentY(form);
    wheel(m_shown.shown(u"commandEditor"_s), 240);
    EXPECT_TRUE(QTest::qWaitFor([&] { return contentY(form) > afterWheel + 40; })) << "over the commands";

    form->setProperty("contentY", 0);
    m_shown.drag(m_shown.shown(u"symbolGrid"_s), {0, -200});
    // Where it comes to rest: a flick at the end goes on the same way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->property("moving").toBool() && contentY(form) > 100; }))
        << "a mouse drag";
    form->setProperty("contentY", 0);
    m_shown.drag(m_shown.shown(u"symbolGrid"_s), {0, -200}, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return contentY(form) > 100; })) << "a finger on the icons";
    form->setProperty("contentY", 0);
    m_shown.drag(m_shown.shown(u"limitToHostsSwitch"_s), {0, -200}, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return contentY(form) > 100; })) << "a finger on a switch's row";
    form->setProperty("contentY", 0);
    m_shown.drag(m_shown.shown(u"folderField"_s), {0, -200}, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return contentY(form) > 100; })) << "a finger on a field";
}
