#include "support/CollectedWarnings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A form's one-line field and a commands area, shown in a window of their
// own.
class TextInputFilterScreenTest : public ::testing::Test
{
protected:
    TextInputFilterScreenTest()
    {
        m_engine.addImportPath(u"qrc:/"_s);
        show(R"(
            import QtQuick
            import QtQuick.Controls.Basic
            import QtQuick.Layouts
            import Ottavel
            ApplicationWindow {
                width: 400
                height: 400
                visible: true
                ColumnLayout {
                    anchors.fill: parent
                    HostFormTextField {
                        objectName: "userField"
                        placeholderText: "Username"
                    }
                    TextArea {
                        id: commands
                        objectName: "commandsArea"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        property int leftOutCount: 0
                        OttavTextInputFilter {
                            target: commands
                            singleLine: false
                            onLeftOut: commands.leftOutCount++
                        }
                    }
                }
            })");
    }

    // Shows the window that `qml` makes, in place of the one shown before.
    void show(const QByteArray &qml)
    {
        QQmlComponent component(&m_engine);
        component.setData(qml, QUrl());
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (m_window)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    QQuickItem *item(const QString &name) const { return m_window->findChild<QQuickItem *>(name); }

    void paste(QQuickItem *field, const QString &text, const QKeySequence &keys)
    {
        field->forceActiveFocus();
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(m_window.get(), keys);
    }

    static void commit(QQuickItem *field, const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(field, &event);
    }

    CollectedWarnings m_warnings;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

} // namespace

// A private key pasted into a user name field leaves its first line there
// (and says so); the other ways in (Shift+Insert, an input method) do the
// same, into the selection's place, and what is typed is the field's own.
TEST_F(TextInputFilterScreenTest, AOneLineFieldTakesTheFirstLineOfAPasteAndSaysSo)
{
    ASSERT_TRUE(m_window);
    QQuickItem *field = item(u"userField"_s);
    ASSERT_NE(field, nullptr);
    QObject *note = field->findChild<QObject *>(u"leftOutNote"_s);
    ASSERT_NE(note, nullptr);

    paste(field, u"root"_s, QKeySequence::Paste);
    EXPECT_EQ(field->property("text").toString(), u"root"_s);
    EXPECT_FALSE(note->property("visible").toBool()) << "nothing was left out";

    field->setProperty("text", QString());
    paste(field, u"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----\n"_s,
          QKeySequence::Paste);
    EXPECT_EQ(field->property("text").toString(), u"-----BEGIN OPENSSH PRIVATE KEY-----"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return note->property("visible").toBool(); }));

    // The selection's place, as a paste takes it, in one undo step.
    field->setProperty("text", u"user@host"_s);
    QMetaObject::invokeMethod(field, "select", Q_ARG(int, 0), Q_ARG(int, 4));
    paste(field, u"\r\ndeploy\x15\r\nrm"_s, QKeySequence(Qt::ShiftModifier | Qt::Key_Insert));
    EXPECT_EQ(field->property("text").toString(), u"deploy@host"_s);
    QTest::keySequence(m_window.get(), QKeySequence::Undo);
    EXPECT_EQ(field->property("text").toString(), u"user@host"_s);

    field->setProperty("text", QString());
    commit(field, u"web\n01"_s);
    EXPECT_EQ(field->property("text").toString(), u"web"_s);
    QTest::keyClick(m_window.get(), '-');
    QTest::keyClick(m_window.get(), 'a');
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    EXPECT_EQ(field->property("text").toString(), u"web-a"_s);
    EXPECT_TRUE(m_warnings.fromQml().isEmpty()) << m_warnings.fromQml().join(u'\n').toStdString();
}

// The commands area keeps tabs and line breaks of a paste and drops every
// other control: what would erase the line before it (^U) never comes in.
TEST_F(TextInputFilterScreenTest, TheCommandsAreaDropsControlsButKeepsLinesAndTabs)
{
    ASSERT_TRUE(m_window);
    QQuickItem *area = item(u"commandsArea"_s);
    ASSERT_NE(area, nullptr);
    paste(area, u"echo SAFE #\x15touch pwned\n\tls\x1b[A"_s, QKeySequence::Paste);
    EXPECT_EQ(area->property("text").toString(), u"echo SAFE #touch pwned\n\tls[A"_s);
    EXPECT_EQ(area->property("leftOutCount").toInt(), 1);

    commit(area, u"\x7fpwd"_s);
    EXPECT_TRUE(area->property("text").toString().endsWith(u"[Apwd"_s));
    EXPECT_EQ(area->property("leftOutCount").toInt(), 2);

    area->setProperty("text", QString());
    paste(area, u"uptime\n\tdf -h\n"_s, QKeySequence::Paste);
    EXPECT_EQ(area->property("text").toString(), u"uptime\n\tdf -h\n"_s);
    EXPECT_EQ(area->property("leftOutCount").toInt(), 2) << "nothing was left out";
    EXPECT_TRUE(m_warnings.fromQml().isEmpty()) << m_warnings.fromQml().join(u'\n').toStdString();
}

// In a long form in a short window, a paste into a field that was scrolled
// out of view brings the field back, with the note just under its box and
// both inside the form's view, not at the window's edge. The note takes
// room of its own in the form: it covers neither the field's box nor the
// fields above and below it (drawn above the field, it covered the field
// before it, and an alert's title).
TEST_F(TextInputFilterScreenTest, TheOneLineNoteShowsUnderItsFieldInView)
{
    show(R"(
        import QtQuick
        import QtQuick.Controls.Basic
        import QtQuick.Layouts
        import Ottavel
        ApplicationWindow {
            width: 390
            height: 300
            visible: true
            OttavThemedScrollContent {
                objectName: "form"
                anchors.fill: parent
                contentWidth: availableWidth
                ColumnLayout {
                    width: parent.width
                    Item { Layout.preferredHeight: 500 }
                    HostFormTextField {
                        objectName: "nameField"
                        placeholderText: "Name"
                    }
                    HostFormTextField {
                        objectName: "userField"
                        placeholderText: "Username"
                    }
                    HostFormTextField {
                        objectName: "portField"
                        placeholderText: "Port"
                    }
                    Item { Layout.preferredHeight: 900 }
                }
            }
        })");
    ASSERT_TRUE(m_window);
    QQuickItem *form = item(u"form"_s);
    QQuickItem *field = item(u"userField"_s);
    QQuickItem *above = item(u"nameField"_s);
    QQuickItem *below = item(u"portField"_s);
    ASSERT_TRUE(form && field && above && below);
    auto *view = form->property("contentItem").value<QQuickItem *>();
    ASSERT_NE(view, nullptr);
    const auto sceneRect = [](QQuickItem *shown) { return shown->mapRectToScene({0, 0, shown->width(), shown->height()}); };

    // Scrolled away each way while the field keeps the keyboard.
    for (const qreal contentY : {0.0, 1100.0}) {
        SCOPED_TRACE(contentY);
        field->setProperty("text", QString());
        field->forceActiveFocus();
        view->setProperty("contentY", contentY);
        ASSERT_FALSE(sceneRect(view).intersects(sceneRect(field)));
        paste(field, u"deploy\nrm -rf /\n"_s, QKeySequence::Paste);
        EXPECT_EQ(field->property("text").toString(), u"deploy"_s);
        auto *note = field->findChild<QQuickItem *>(u"leftOutNote"_s);
        ASSERT_TRUE(note && note->isVisible());
        auto *box = field->property("background").value<QQuickItem *>();
        ASSERT_NE(box, nullptr);
        // Once the form has made room for the note and scrolled to it.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return sceneRect(view).contains(sceneRect(field)) && sceneRect(below).top() >= sceneRect(note).bottom();
        })) << "the field stayed out of view, or the field below it did not move down";
        const QRectF shownBox = sceneRect(box);
        const QRectF shownNote = sceneRect(note);
        EXPECT_LE(shownBox.bottom(), shownNote.top()) << "the note covers its field";
        EXPECT_LT(shownNote.top() - shownBox.bottom(), 12) << "the note is not beside its field";
        EXPECT_LE(sceneRect(above).bottom(), shownBox.top()) << "the field above covers this one";
    }
    EXPECT_TRUE(m_warnings.fromQml().isEmpty()) << m_warnings.fromQml().join(u'\n').toStdString();
}
