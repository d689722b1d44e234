/*
 * Checks that a second listing given to TmuxSessionListModel::setSessions changes the rows in
 * place and does not reset the model. Each case lists sessions before and after, then takes a
 * persistent index on the "tour" row. After the second listing, the shown names must follow the
 * new listing in order, and the persistent index must still point at tour with its new attached
 * flag. No modelReset may be emitted, and countChanged fires once only when the number of rows
 * differs.
 */
#include "tmux/TmuxSessionListModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every session has one window and no creation time, so only the name and the attached flag tell
// the cases apart.
TmuxSession session(const QString &name, bool attached = false)
{
    return TmuxSession{.name = name, .windows = 1, .attached = attached, .created = std::nullopt};
}

QStringList shownNames(const TmuxSessionListModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row), TmuxSessionListModel::SessionRole).toMap().value(u"name"_s).toString();
    return names;
}

// A listing changes the rows in place: a session still listed keeps its
// row (what a screen made for it stays), whatever came or went around it.
TEST(TmuxSessionListModel, ASessionStillListedKeepsItsRow)
{
    const struct
    {
        const char *change;
        QList<TmuxSession> before;
        QList<TmuxSession> after;
    } cases[] = {
        {"one above goes", {session(u"renamed"_s), session(u"tour"_s)}, {session(u"tour"_s)}},
        {"one comes above", {session(u"tour"_s)}, {session(u"alpha"_s), session(u"tour"_s)}},
        {"one is renamed", {session(u"scratch"_s), session(u"tour"_s)}, {session(u"tour"_s), session(u"zed"_s)}},
        {"the same again", {session(u"a"_s), session(u"tour"_s)}, {session(u"a"_s), session(u"tour"_s)}},
        {"it is attached now", {session(u"tour"_s)}, {session(u"tour"_s, true)}},
        {"the order turns", {session(u"tour"_s), session(u"b"_s)}, {session(u"b"_s), session(u"tour"_s)}},
        {"listed twice, then once", {session(u"tour"_s), session(u"tour"_s)}, {session(u"tour"_s)}},
    };
    for (const auto &[change, before, after] : cases) {
        SCOPED_TRACE(change);
        TmuxSessionListModel model;
        // Fatal mode fails the test at the first insert, remove or move that breaks the item-model
        // rules.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setSessions(before);
        // indexOf picks the first "tour". In "listed twice, then once" that is row 0, which must
        // outlive the removal of the second copy.
        const QPersistentModelIndex tour = model.index(int(shownNames(model).indexOf(u"tour"_s)));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy counted(&model, &TmuxSessionListModel::countChanged);

        model.setSessions(after);
        QStringList expected;
        for (const TmuxSession &listed : after)
            expected << listed.name;
        EXPECT_EQ(shownNames(model), expected);
        ASSERT_TRUE(tour.isValid()) << "the row of tour went";
        const QVariantMap shown = tour.data(TmuxSessionListModel::SessionRole).toMap();
        EXPECT_EQ(shown.value(u"name"_s), u"tour"_s);
        // The expected flag comes from the after listing at tour's new position, so "it is
        // attached now" expects true.
        EXPECT_EQ(shown.value(u"attached"_s).toBool(), after.at(expected.indexOf(u"tour"_s)).attached);
        EXPECT_EQ(reset.size(), 0);
        // For example, "one is renamed" goes from 2 rows to 2 and expects no countChanged, while
        // "one comes above" goes from 1 to 2 and expects one.
        EXPECT_EQ(counted.size(), before.size() == after.size() ? 0 : 1);
    }
}

} // namespace
