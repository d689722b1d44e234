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

    wheel(grid, 90);
    EXPECT_TRUE(QTest::qWaitFor([&] { return contentY(form) > 40; })) << "over the icons";
    const qreal afterWheel = contentY(form);
    wheel(m_shown.shown(u"commandEditor"_s), 30);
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

namespace {

// A form as the sheets' forms are, with a list of its own among its rows,
// and a strip that moves only sideways.
const QByteArray nestedViewsQml = R"(
    import QtQuick
    import QtQuick.Controls
    import Ottavel
    ApplicationWindow {
        visible: true
        OttavThemeInstaller {}
        OttavThemedScrollContent {
            objectName: "form"
            anchors.fill: parent
            contentWidth: availableWidth
            Column {
                width: parent.width
                Rectangle { width: parent.width; height: 100 }
                OttavListView {
                    objectName: "innerList"
                    width: parent.width
                    height: 200
                    model: 20
                    delegate: Rectangle { width: ListView.view.width; height: 40 }
                }
                ListView {
                    objectName: "strip"
                    width: parent.width
                    height: 40
                    orientation: ListView.Horizontal
                    model: 40
                    delegate: Rectangle { width: 60; height: 40 }
                }
                Rectangle { width: parent.width; height: 2000 }
            }
        }
    })";

} // namespace

// A mouse wheel moves the view under the pointer by its notches at once
// and leaves it still: no flick goes on after the notch. A view already at
// its end in the wheel's direction, or one that does not move that way,
// leaves the notch to the form around it.
TEST(WheelSteps, AWheelMovesTheViewUnderItByItsNotchesAndNoFurther)
{
    ScopedUserDefaults defaults;
    InlineQmlWindow shown;
    ASSERT_NE(shown.show(nestedViewsQml, {390, 600}), nullptr);
    ASSERT_TRUE(shown.rendered());
    QQuickItem *inner = shown.shown(u"innerList"_s);
    QQuickItem *strip = shown.shown(u"strip"_s);
    ASSERT_TRUE(inner && strip);
    QQuickItem *form = inner;
    while (form && !(form != inner && form->inherits("QQuickFlickable")))
        form = form->parentItem();
    ASSERT_NE(form, nullptr);
    const auto wheel = [&](QQuickItem *over, QPoint angle) {
        const QPointF at = over->mapToScene(over->boundingRect().center());
        QWheelEvent event(at, shown.window()->mapToGlobal(at), {}, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(shown.window(), &event);
    };
    const auto at = [](QQuickItem *view, const char *position) { return view->property(position).toReal(); };

    struct Notch
    {
        const char *what;
        QQuickItem *over;
        QPoint angle;
        QQuickItem *moved;
        const char *position;
        qreal by;
    };
    const Notch notches[] = {
        {"one notch down the list", inner, {0, -120}, inner, "contentY", 60},
        {"a fine wheel's part of a notch", inner, {0, -40}, inner, "contentY", 20},
        {"up past the list's top: as far as it goes", inner, {0, 240}, inner, "contentY", -80},
        {"a sideways wheel on a sideways strip", strip, {-120, 0}, strip, "contentX", 60},
        {"a vertical wheel on the strip: the form", strip, {0, -120}, form, "contentY", 60},
        {"a sideways wheel on the list, which cannot", inner, {-120, 0}, inner, "contentX", 0},
    };
    for (const Notch &notch : notches) {
        SCOPED_TRACE(notch.what);
        const qreal before = at(notch.moved, notch.position);
        wheel(notch.over, notch.angle);
        EXPECT_DOUBLE_EQ(at(notch.moved, notch.position), before + notch.by);
        EXPECT_FALSE(notch.moved->property("flicking").toBool() || notch.moved->property("moving").toBool());
    }
    // The list at its top: a notch up goes to the form around it; down
    // again, the list takes it.
    form->setProperty("contentY", 120);
    wheel(inner, {0, 120});
    EXPECT_DOUBLE_EQ(at(form, "contentY"), 60);
    EXPECT_DOUBLE_EQ(at(inner, "contentY"), 0);
    wheel(inner, {0, -120});
    EXPECT_DOUBLE_EQ(at(inner, "contentY"), 60);
    EXPECT_DOUBLE_EQ(at(form, "contentY"), 60);
    ASSERT_TRUE(shown.rendered());
    EXPECT_DOUBLE_EQ(at(inner, "contentY"), 60) << "moved on after the notch";
}
