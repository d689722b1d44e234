/*
 * Checks TerminalWorkspaceModel, a list model of open terminal sessions with a hosts pane, a
 * selection, a two-pane split and a frame for each row within an area size. The fixture sets a
 * 1001 by 600 area and opens each session on a new test host numbered one above the row count,
 * checked by a Fatal item-model tester. Tests follow rows and placements through a split and
 * closes, which calls emit dataChanged and workspaceChanged, the tab text while a session waits
 * for an answer, and the width below which splits are off.
 */
#include "app/TerminalWorkspaceModel.h"
#include "common/UuidText.h"
#include "support/HostFixtures.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class WorkspaceModel : public ::testing::Test
{
protected:
    // An odd width, so the trailing pane's frame starts at 504 and still ends at 1001.
    WorkspaceModel() { model.setAreaSize({1001, 600}); }

    QVariant data(int row, int role) const { return model.data(model.index(row), role); }
    QString open(const QString &name, const QVariant &tmux = {})
    {
        // The first session gets test host 1, which is the host id sessionClosed reports later.
        return model.openSession(testHost(uint(model.rowCount() + 1), name), tmux);
    }

    TerminalWorkspaceModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(WorkspaceModel, PublishesRowsAndPlacementsThroughASplit)
{
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    EXPECT_TRUE(model.isHostsSelected());
    EXPECT_EQ(model.hostsPlacement(), WorkspacePanePlacement::Full);

    // A tmux name is appended to the title after a middle dot and kept as the session override.
    const QString a = open(u"alpha"_s, u"main"_s);
    const QString b = open(u"beta"_s);
    EXPECT_EQ(inserted.size(), 2);
    EXPECT_EQ(model.rowCount(), 2);
    // The session opened last becomes the selected one.
    EXPECT_EQ(model.selectedSessionID(), b);
    EXPECT_EQ(data(0, TerminalWorkspaceModel::TitleRole), u"alpha \u00B7 main"_s);
    EXPECT_EQ(data(0, TerminalWorkspaceModel::SessionOverrideRole), u"main"_s);
    EXPECT_TRUE(data(1, TerminalWorkspaceModel::SessionOverrideRole).isNull());
    EXPECT_EQ(data(1, TerminalWorkspaceModel::StatusTextRole), u"Connecting"_s);
    EXPECT_EQ(data(1, TerminalWorkspaceModel::SubtitleRole), u"root@example.com:22"_s);

    model.selectHosts();
    // With the hosts pane selected, the split still focuses b, and only the other session, a, is
    // offered to pair with it.
    EXPECT_EQ(model.splitFocusSessionID(), b);
    EXPECT_EQ(model.splitFocusTitle(), u"beta"_s);
    ASSERT_EQ(model.splitCandidates().size(), 1);
    EXPECT_EQ(model.splitCandidates().first().toMap().value(u"sessionID"_s), a);
    EXPECT_EQ(model.splitCandidates().first().toMap().value(u"title"_s), u"alpha \u00B7 main"_s);

    // Splitting keeps b selected in the leading pane, puts a in the trailing pane and hides the
    // hosts pane.
    model.splitWithSession(a);
    EXPECT_TRUE(model.isSplitActive());
    EXPECT_EQ(model.selectedSessionID(), b);
    EXPECT_EQ(model.hostsPlacement(), WorkspacePanePlacement::Hidden);
    EXPECT_EQ(data(0, TerminalWorkspaceModel::PlacementRole), WorkspacePanePlacement::Trailing);
    EXPECT_EQ(data(0, TerminalWorkspaceModel::PaneLabelRole), u"Right pane"_s);
    EXPECT_EQ(data(0, TerminalWorkspaceModel::FrameRole), QRectF(504, 0, 497, 600));
    EXPECT_FALSE(data(0, TerminalWorkspaceModel::IsSelectedRole).toBool());
    EXPECT_EQ(data(1, TerminalWorkspaceModel::PlacementRole), WorkspacePanePlacement::Leading);
    EXPECT_EQ(data(1, TerminalWorkspaceModel::PaneLabelRole), u"Left pane"_s);
    EXPECT_TRUE(data(1, TerminalWorkspaceModel::IsSelectedRole).toBool());

    model.focusSession(a);
    EXPECT_TRUE(data(0, TerminalWorkspaceModel::IsSelectedRole).toBool());
    EXPECT_TRUE(model.isSplitActive());

    // Whoever keeps the hosts' tmux lists hears which session ended.
    QSignalSpy closed(&model, &TerminalWorkspaceModel::sessionClosed);
    // Closing one side ends the split and gives the remaining session the full area.
    model.closeSession(a);
    EXPECT_EQ(removed.size(), 1);
    ASSERT_EQ(closed.size(), 1);
    // The closed session's host id as text and its tmux name.
    EXPECT_EQ(closed.last(), (QVariantList{UuidText::toString(testHostId(1)), u"main"_s}));
    EXPECT_EQ(model.selectedSessionID(), b);
    EXPECT_FALSE(model.isSplitActive());
    EXPECT_EQ(data(0, TerminalWorkspaceModel::PlacementRole), WorkspacePanePlacement::Full);
    EXPECT_EQ(data(0, TerminalWorkspaceModel::FrameRole), QRectF(0, 0, 1001, 600));
    EXPECT_TRUE(data(0, TerminalWorkspaceModel::PaneLabelRole).toString().isEmpty());

    model.closeSession(b);
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_EQ(closed.size(), 2);
    // A session opened without tmux reports a null name.
    EXPECT_TRUE(closed.last().at(1).isNull());
    EXPECT_TRUE(model.isHostsSelected());
    EXPECT_TRUE(model.selectedSessionID().isEmpty());
    EXPECT_TRUE(model.splitFocusSessionID().isEmpty());
}

TEST_F(WorkspaceModel, WritesOnlyWhatChanged)
{
    const QString a = open(u"alpha"_s);
    const QString b = open(u"beta"_s);
    QSignalSpy rows(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy properties(&model, &TerminalWorkspaceModel::workspaceChanged);

    // A status report touches only that row; the same status again, a
    // status of a closed session or an unknown status touch nothing.
    model.updateSessionStatus(u"connected"_s, a);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(data(0, TerminalWorkspaceModel::StatusRole), u"connected"_s);
    EXPECT_EQ(properties.size(), 0);
    model.updateSessionStatus(u"connected"_s, a);
    model.updateSessionStatus(u"closing"_s, UuidText::toString(QUuid::createUuid()));
    // Status values are matched case by case, so "Connected" is unknown and ignored; a text that
    // is not an id is ignored as well.
    model.updateSessionStatus(u"Connected"_s, a);
    model.updateSessionStatus(u"closing"_s, u"not an id"_s);
    EXPECT_EQ(rows.size(), 1);

    // A new title also changes what the split menu offers.
    model.updateSessionTitle(u"vim"_s, a);
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(properties.size(), 1);
    // The title is trimmed before comparing, so padding alone changes nothing.
    model.updateSessionTitle(u" vim \n"_s, a);
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(data(0, TerminalWorkspaceModel::TitleRole), u"vim"_s);

    // Selecting what is selected changes nothing; selecting another session
    // changes both rows.
    model.selectSession(b);
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(properties.size(), 1);
    // The old and the new selected row each get one dataChanged, hence 4.
    model.selectSession(a);
    EXPECT_EQ(rows.size(), 4);
    EXPECT_EQ(properties.size(), 2);
}

// A session whose connection waits on the person says so on its tab,
// whichever tab is selected and whatever its status meanwhile, until the
// question is answered; a late report of a closed session is dropped.
TEST_F(WorkspaceModel, ATabSaysWhileItsSessionWaitsForAnAnswer)
{
    const QString a = open(u"alpha"_s);
    const QString b = open(u"beta"_s);
    QSignalSpy rows(&model, &QAbstractItemModel::dataChanged);
    const auto says = [&](int row) { return data(row, TerminalWorkspaceModel::StatusTextRole).toString(); };
    const auto waits = [&](int row) { return data(row, TerminalWorkspaceModel::IsAwaitingAnswerRole).toBool(); };

    // Waiting for an answer replaces the status text, whatever the session's status.
    model.updateSessionAwaitingAnswer(true, a);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().at(0).toModelIndex().row(), 0);
    EXPECT_TRUE(waits(0));
    EXPECT_EQ(says(0), u"Waiting for Answer"_s);
    EXPECT_FALSE(waits(1));
    EXPECT_EQ(says(1), u"Connecting"_s);
    // Setting the same flag again emits nothing.
    model.updateSessionAwaitingAnswer(true, a);
    EXPECT_EQ(rows.size(), 1);

    // The status changes underneath, but the tab keeps saying it is waiting until the flag is
    // cleared.
    model.updateSessionStatus(u"reconnecting"_s, a);
    EXPECT_EQ(says(0), u"Waiting for Answer"_s);
    model.updateSessionAwaitingAnswer(false, a);
    EXPECT_FALSE(waits(0));
    EXPECT_EQ(says(0), u"Reconnecting"_s);

    model.updateSessionAwaitingAnswer(true, b);
    model.closeSession(b);
    model.updateSessionAwaitingAnswer(true, b);
    // The report after the close is dropped, so the closed session is not left waiting.
    EXPECT_FALSE(model.workspace().isAwaitingAnswer(*UuidText::parse(b)));
}

TEST_F(WorkspaceModel, SplitsFromSevenHundredPixelsOn)
{
    struct Row {
        QSizeF area;
        bool supportsSplit;
    };
    // Just below 700, exactly 700, an empty area and a wide one.
    const Row rows[] = {{{699.5, 400}, false}, {{700, 400}, true}, {{0, 0}, false}, {{1400, 900}, true}};

    const QString a = open(u"alpha"_s);
    open(u"beta"_s);
    model.splitWithSession(a);
    ASSERT_TRUE(model.isSplitActive());
    QSignalSpy hostsFrame(&model, &TerminalWorkspaceModel::paneFramesChanged);
    for (const Row &row : rows) {
        model.setAreaSize(row.area);
        EXPECT_EQ(model.supportsSplitPanes(), row.supportsSplit) << row.area.width();
        // The stored pair survives compact widths and shows again afterwards.
        EXPECT_EQ(model.isSplitActive(), row.supportsSplit) << row.area.width();
        // The hosts frame always fills the whole area, split or not.
        EXPECT_EQ(model.hostsFrame(), QRectF(QPointF(0, 0), row.area));
    }
    // One paneFramesChanged per size, since each differs from the one before.
    EXPECT_EQ(hostsFrame.size(), 4);

    // At compact width a split request changes nothing.
    model.setAreaSize({500, 400});
    // After exitSplit and a dropped split request at compact width, widening to 900 brings no
    // split back.
    model.exitSplit();
    model.splitWithSession(a);
    EXPECT_FALSE(model.isSplitActive());
    model.setAreaSize({900, 400});
    EXPECT_FALSE(model.isSplitActive());
}

} // namespace
