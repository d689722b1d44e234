#include "records/TmuxSessionName.h"
#include "tmux/TmuxManager.h"
#include "tmux/TmuxSessionsModel.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/ScriptedTmux.h"
#include "support/SshdFixture.h"
#include "support/SshdHosts.h"
#include "support/SshdTestSuite.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<QObject> create(QQmlEngine &engine, const QByteArray &body, QObject *model = nullptr)
{
    engine.addImportPath(u"qrc:/"_s);
    engine.rootContext()->setContextProperty(u"sessionsModel"_s, model);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Ottavel\n" + body, QUrl());
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

// Items made by a Repeater are found only through the visual tree.
void collect(QObject *object, const QString &name, QList<QObject *> &found)
{
    if (object->objectName() == name && !found.contains(object))
        found.append(object);
    QList<QObject *> next = object->children();
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        for (QQuickItem *child : item->childItems())
            next.append(child);
    }
    for (QObject *child : next)
        collect(child, name, found);
}

QList<QObject *> named(QObject *root, const QString &name)
{
    QList<QObject *> found;
    collect(root, name, found);
    return found;
}

class TmuxScreensTest : public SshdTestSuite
{
protected:
    void TearDown() override { sshd().tmux({u"kill-server"_s}); }

    // Starts the sessions on the test sshd and shows them in the panel,
    // whose model trusts the host key when it asks.
    void showSessions(const QStringList &names)
    {
        for (const QString &name : names)
            ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, name}));
        model = std::make_unique<TmuxSessionsModel>(accountKeyHost(1, u"Box"_s, sshd()), std::nullopt);
        trustWhenAsked(*model);
        view = create(engine, "TmuxSessionsView { width: 500; model: sessionsModel }", model.get());
        ASSERT_TRUE(view);
    }

    // The panel in a shown window, 390 wide; its model trusts the host key
    // when it asks.
    std::unique_ptr<QObject> shownInWindow(TmuxSessionsModel &shown)
    {
        trustWhenAsked(shown);
        return create(engine, R"(
            import QtQuick.Controls.Basic
            ApplicationWindow {
                width: 390
                height: 800
                visible: true
                TmuxSessionsView { width: 390; model: sessionsModel }
            })", &shown);
    }

    static void trustWhenAsked(TmuxSessionsModel &asking)
    {
        QObject::connect(&asking, &TmuxSessionsModel::hostKeyQuestionChanged, &asking, [&asking] {
            if (asking.hasHostKeyQuestion())
                asking.answerHostKeyQuestion(true);
        });
    }

    ScopedSecretStore secrets;
    ScopedUserDefaults defaults;
    QQmlEngine engine;
    std::unique_ptr<TmuxSessionsModel> model;
    std::unique_ptr<QObject> view;
};

} // namespace

TEST(TmuxCheatSheetTest, ShowsSevenSectionsAndTheirRowsAndDoneCloses)
{
    QQmlEngine engine;
    auto sheet = create(engine, "TmuxCheatSheet { width: 400; height: 600 }");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(named(sheet.get(), u"cheatSheetSection"_s).size(), 7);
    EXPECT_EQ(named(sheet.get(), u"tmuxRowKeys"_s).size(), 29 + 7);
    for (QObject *keys : named(sheet.get(), u"tmuxRowKeys"_s))
        EXPECT_GE(qobject_cast<QQuickItem *>(keys)->width(), 96);
    QSignalSpy done(sheet.get(), SIGNAL(done()));
    QObject *button = named(sheet.get(), u"cheatSheetDoneButton"_s).value(0);
    ASSERT_TRUE(button);
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_EQ(done.size(), 1);
}

TEST_F(TmuxScreensTest, ListsTheSessionsAndAsksForAnAttach)
{
    ASSERT_NO_FATAL_FAILURE(showSessions({u"work"_s, u"a b"_s, u"main"_s}));
    // Shown for the first time, the screen loads by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->didLoadOnce(); }, 30000));
    QTest::qWait(50);
    QStringList shown;
    for (QObject *label : named(view.get(), u"sessionName"_s))
        shown.append(label->property("text").toString());
    EXPECT_EQ(shown, (QStringList{u"a b"_s, u"main"_s, u"work"_s}));
    EXPECT_FALSE(qobject_cast<QQuickItem *>(named(view.get(), u"tmuxEmptyCard"_s).value(0))->isVisible());

    QSignalSpy attach(view.get(), SIGNAL(attachRequested(QString)));
    QObject *attachButton = named(view.get(), u"attachButton"_s).value(0);
    ASSERT_TRUE(attachButton);
    QMetaObject::invokeMethod(attachButton, "clicked");
    ASSERT_EQ(attach.size(), 1);
    EXPECT_EQ(attach.first().first().toString(), u"a b"_s);

    // The dialog shows the name a typed one becomes, while they differ, and
    // says so when a session runs under that name already.
    QObject *field = named(view.get(), u"newSessionField"_s).value(0);
    ASSERT_TRUE(field);
    QObject *note = named(view.get(), u"newSessionNameNote"_s).value(0);
    ASSERT_TRUE(note);
    const struct
    {
        QString typed;
        QString shown;
    } notes[] = {
        {u""_s, u"A session named \u201Cmain\u201D runs already, so tmux will not create it: type another name, or "
                 u"attach that session from the list."_s},
        {u"work"_s, u"A session named \u201Cwork\u201D runs already, so tmux will not create it: type another name, or "
                    u"attach that session from the list."_s},
        {u"bad name!"_s, u"Will be created as \u201Cbadname\u201D."_s},
        {u"dev-box_2"_s, QString()},
    };
    for (const auto &row : notes) {
        SCOPED_TRACE(row.typed.toStdString());
        field->setProperty("text", row.typed);
        EXPECT_EQ(note->property("changesName").toBool() || note->property("isTaken").toBool(), !row.shown.isEmpty());
        if (!row.shown.isEmpty())
            EXPECT_EQ(note->property("text").toString(), row.shown);
    }
    QObject *renameField = named(view.get(), u"renameField"_s).value(0);
    ASSERT_TRUE(renameField);
    renameField->setProperty("text", u"new name"_s);
    EXPECT_EQ(named(view.get(), u"renameNameNote"_s).value(0)->property("text").toString(),
              u"Will be renamed to \u201Cnewname\u201D."_s);

    // "Create & Attach" sanitises the typed name, creates, then asks the
    // model's owner to attach, screen or no screen.
    QSignalSpy attachCreated(model.get(), &TmuxSessionsModel::attachRequested);
    field->setProperty("text", u"my session!"_s);
    QMetaObject::invokeMethod(named(view.get(), u"createAndAttachButton"_s).value(0), "clicked");
    view.reset();
    ASSERT_TRUE(attachCreated.wait(30000));
    EXPECT_EQ(attachCreated.last().first().toString(), u"mysession"_s);
    EXPECT_TRUE(sshd().tmux({u"has-session"_s, u"-t"_s, u"=mysession"_s}));
}

// A host running more sessions than the list keeps, the first named with a
// MiB of letters: the list shows the first that tmux listed and says so, and
// each row fits the screen with only that name cut short.
TEST_F(TmuxScreensTest, BoundsTheSessionsAndTheNamesItShows)
{
    ScriptedTmux scripted;
    const QByteArray fields = (TmuxManager::fieldSeparator + u"1"_s + TmuxManager::fieldSeparator + u"0"_s).toUtf8();
    ASSERT_TRUE(scripted.setBody("head -c 1048576 /dev/zero | tr '\\000' n; printf '" + fields
                                 + "\\n'; i=1; while [ $i -lt 150 ]; do printf 's%03d" + fields
                                 + "\\n' $i; i=$((i+1)); done"));
    SshdFixture server(scripted.sshdConfig());
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    TmuxSessionsModel model(accountKeyHost(2, u"Box"_s, server), std::nullopt);
    const auto window = shownInWindow(model);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.didLoadOnce(); }, 30000));
    EXPECT_EQ(model.errorMessage(), QString());
    EXPECT_EQ(model.listedCount(), 150);

    const QList<QObject *> names = named(window.get(), u"sessionName"_s);
    EXPECT_EQ(names.size(), TmuxSessionsModel::maximumSessions);
    auto *note = qobject_cast<QQuickItem *>(named(window.get(), u"tmuxCutListingNote"_s).value(0));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->property("text").toString(),
              u"This host runs 150 tmux sessions, more than the list shows. The first 100 that tmux listed are shown."_s);

    auto *longName = qobject_cast<QQuickItem *>(names.value(0));
    ASSERT_TRUE(longName);
    EXPECT_EQ(longName->property("text").toString(),
              QString(TmuxSessionName::shownLength - 1, u'n') + u"\u2026"_s);
    auto *attach = qobject_cast<QQuickItem *>(named(window.get(), u"attachButton"_s).value(0));
    ASSERT_TRUE(attach);
    // Only the long name is cut; a short one shows whole.
    for (QObject *name : names)
        EXPECT_EQ(name->property("truncated").toBool(), name == longName) << name->property("text").toString().toStdString();
    for (QQuickItem *item : {longName, attach}) {
        EXPECT_TRUE(QTest::qWaitFor([item] { return item->width() > 0; }, 5000));
        EXPECT_LE(item->mapToScene(QPointF(item->width(), 0)).x(), 390) << item->objectName().toStdString();
    }
}

// A listing that drops one session leaves the other's row where it was made
// (a menu open on it stays open): rows were made anew at every listing.
TEST_F(TmuxScreensTest, ARowStaysWhileItsSessionIsListed)
{
    ASSERT_NO_FATAL_FAILURE(showSessions({u"gone"_s, u"kept"_s}));
    const auto rowOf = [&](const QString &session) -> QObject * {
        for (QObject *label : named(view.get(), u"sessionName"_s)) {
            if (label->property("text") == session)
                return label;
        }
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(u"kept"_s) && rowOf(u"gone"_s); }, 30000));
    const QPointer<QObject> kept = rowOf(u"kept"_s);

    ASSERT_TRUE(sshd().tmux({u"kill-session"_s, u"-t"_s, u"=gone"_s}));
    model->reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rowOf(u"gone"_s) && !model->isBusy(); }, 30000));
    EXPECT_TRUE(kept) << "the row of the session still listed was made anew";
    EXPECT_EQ(rowOf(u"kept"_s), kept.data());
}

// A list in front of the person follows what others do on the server, on
// its own: a session made by hand shows, and "attached" follows a client.
TEST_F(TmuxScreensTest, AListInFrontFollowsTheServer)
{
    ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"work"_s}));
    TmuxSessionsModel model(accountKeyHost(3, u"Box"_s, sshd()), std::nullopt);
    const auto window = shownInWindow(model);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.didLoadOnce(); }, 30000));
    ASSERT_EQ(model.errorMessage(), QString());
    ASSERT_EQ(model.sessions().size(), 1);

    ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"other"_s}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.sessions().size() == 2; }, 60000));
    EXPECT_FALSE(model.isBusy());
}
