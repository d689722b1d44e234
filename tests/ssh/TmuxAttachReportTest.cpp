#include "ssh/TmuxAttachReport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The marker that the attach command prints, as sh prints it.
QByteArray printed(bool newShell)
{
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), TmuxAttachReport::printing(newShell)});
    EXPECT_TRUE(shell.waitForFinished());
    return shell.readAllStandardOutput();
}

} // namespace

// The marker comes out of the output in whatever pieces it arrives, with
// what came before and after it kept in order; a look-alike that is no
// marker is shown as it came.
TEST(TmuxAttachReport, TakesTheMarkerOutInAnyPieces)
{
    for (const bool newShell : {true, false}) {
        const QByteArray output = "profile says hi\r\n" + printed(newShell) + "\x1b[?1049htmux screen";
        for (qsizetype cut = 0; cut <= output.size(); ++cut) {
            SCOPED_TRACE(cut);
            TmuxAttachReport report;
            QByteArray shown = report.take(output.first(cut));
            shown += report.take(output.sliced(cut));
            EXPECT_EQ(shown, "profile says hi\r\n\x1b[?1049htmux screen");
            EXPECT_EQ(report.startedNewShell(), newShell);
        }
    }

    TmuxAttachReport report;
    EXPECT_EQ(report.take("title \x1b]0;\x07 and \x1b]6473;ottavel-shell=ne"), "title \x1b]0;\x07 and ");
    EXPECT_EQ(report.take("ver\x07"), "\x1b]6473;ottavel-shell=never\x07");
    EXPECT_EQ(report.take("\x1b]6473;ottav"), "");
    EXPECT_EQ(report.startedNewShell(), std::nullopt);
    EXPECT_EQ(report.release(), "\x1b]6473;ottav");
}

// Once one marker has come, later output passes untouched: a program in
// the session cannot say anything with one.
TEST(TmuxAttachReport, ReadsOnlyTheFirstMarker)
{
    TmuxAttachReport report;
    EXPECT_EQ(report.take(printed(false)), "");
    EXPECT_EQ(report.take(printed(true)), printed(true));
    EXPECT_EQ(report.startedNewShell(), false);
}
