/*
 * Checks that SSHLineDiscipline turns raw terminal input into the edited lines that a shell
 * without a terminal receives, and into the echo the user sees. Each table case runs on a fresh
 * discipline and adds up the Effect of every write, so the expected results must hold however the
 * input is split across writes. The second test checks the per-line byte bound and the static
 * shown() conversion.
 */
#include "ssh/SSHLineDiscipline.h"

#include <QList>

#include <gtest/gtest.h>

// What a shell without a terminal gets, and what the person sees, for what
// they type: the keys come in the writes the terminal made of them.
TEST(SSHLineDiscipline, SendsEditedLinesAndEchoesWhatIsTyped)
{
    const struct
    {
        const char *name;
        QList<QByteArray> writes;
        QByteArray toShell;
        QByteArray echo;
        // Only the empty-line Ctrl-D case sets this, so the default of false lets every other row
        // give just three fields.
        bool endsInput = false;
    } cases[] = {
        {"a line", {"ls -l\r"}, "ls -l\n", "ls -l\r\n"},
        {"a line over several writes", {"l", "s", "\r"}, "ls\n", "ls\r\n"},
        {"nothing goes before Return", {"echo hi"}, "", "echo hi"},
        {"a pasted block", {"a\rb\r"}, "a\nb\n", "a\r\nb\r\n"},
        {"erase, by DEL and by Backspace", {"lss\x7f -x\b", "l\r"}, "ls -l\n", "lss\b \b -x\b \bl\r\n"},
        {"erasing an empty line shows nothing", {"\x7f\x7f"}, "", ""},
        {"a character of several bytes is erased whole", {"caf\xc3\xa9\x7f" "e\r"}, "cafe\n",
         "caf\xc3\xa9\b \be\r\n"},
        {"word erase", {"git  commit\x17push\r"}, "git  push\n", "git  commit\b \b\b \b\b \b\b \b\b \b\b \bpush\r\n"},
        {"line kill", {"rm -rf\x15ls\r"}, "ls\n", "rm -rf\b \b\b \b\b \b\b \b\b \b\b \bls\r\n"},
        {"Ctrl-C drops the line", {"sleep 9\x03ls\r"}, "ls\n", "sleep 9^C\r\nls\r\n"},
        {"Ctrl-D on an empty line ends the input", {"\x04"}, "", "", true},
        {"Ctrl-D after text sends it as it stands", {"abc\x04"}, "abc", "abc", false},
        {"arrows, function keys and Alt are dropped", {"l\x1b[A\x1b[1;5C\x1bOP\x1b", "[15~s\x1b" "b\r"}, "ls\n",
         "ls\r\n"},
        {"bracketed paste marks are dropped", {"\x1b[200~pwd\x1b[201~\r"}, "pwd\n", "pwd\r\n"},
        {"other control characters are dropped, tabs kept", {"a\x07\tb\x0c\r"}, "a\tb\n", "a\tb\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SSHLineDiscipline discipline;
        SSHLineDiscipline::Effect total;
        for (const QByteArray &write : c.writes) {
            const SSHLineDiscipline::Effect effect = discipline.typed(write);
            total.toShell += effect.toShell;
            total.echo += effect.echo;
            // The flags are ORed rather than overwritten, so a later write without the flag cannot
            // hide an earlier end of input.
            total.endsInput = total.endsInput || effect.endsInput;
        }
        EXPECT_EQ(total.toShell, c.toShell);
        EXPECT_EQ(total.echo, c.echo);
        EXPECT_EQ(total.endsInput, c.endsInput);
    }
}

TEST(SSHLineDiscipline, KeepsALineWithinItsBoundAndStartsNewLinesForTheShell)
{
    SSHLineDiscipline discipline;
    const QByteArray endless(SSHLineDiscipline::maxLineBytes + 100, 'x');
    // Of maxLineBytes + 100 typed bytes only maxLineBytes are echoed, and the other 100 are
    // dropped.
    EXPECT_EQ(discipline.typed(endless).echo.size(), SSHLineDiscipline::maxLineBytes);
    // Return then sends exactly the kept bytes and a newline, so the overflow was discarded and
    // not carried into a new line.
    EXPECT_EQ(discipline.typed("\r").toShell, QByteArray(SSHLineDiscipline::maxLineBytes, 'x') + '\n');

    // Every '\n' becomes "\r\n" even after an existing '\r', so "two\r\n" shows as "two\r\r\n".
    EXPECT_EQ(SSHLineDiscipline::shown("one\ntwo\r\nthree"), "one\r\ntwo\r\r\nthree");
    EXPECT_EQ(SSHLineDiscipline::shown(""), "");
}
