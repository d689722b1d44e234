#pragma once

#include "terminal/TerminalCharacterSets.h"
#include "terminal/TerminalSavedCursor.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vterm.h>

#include <array>

struct TerminalControlSequence;
class TerminalScreenGrid;

// The escape and control sequences that libvterm 0.1.4 lacks or does
// otherwise than xterm, done over libvterm's state:
// - the cursor saved apart for each screen, as xterm saves it (DECSC,
//   DECRC, mode 1048), with the character sets and concealment (SGR 8),
//   which libvterm does not keep at all;
// - the alternate screen's modes as xterm has them: 47 switches screens and
//   keeps what each shows, 1047 erases the alternate screen when leaving it,
//   1049 saves the cursor, switches and erases the alternate screen, and
//   puts the cursor back when leaving (libvterm lacks 47, and erases the
//   alternate screen whenever it comes up);
// - erasing the scrollback (ED 3), the cursor position report in origin
//   mode (libvterm counts from the screen's corner), the column mode
//   (DECCOLM, which it ignores), status requests it would answer by passing
//   vsnprintf a number for a string (DECRQSS), the tertiary device
//   attributes (which it leaves unanswered), the repeat of the preceding
//   character (REP, which loops for ever in libvterm) and the part of the
//   full and soft resets that concerns the above.
//
// The stream scanner hands it every sequence before libvterm sees it; one
// it does not take goes on to libvterm as it came. Runs on the terminal's
// thread.
class TerminalControlSequenceHandler
{
public:
    // What the handler acts through.
    class Client
    {
    public:
        virtual ~Client() = default;
        // Bytes for libvterm to parse, the cursor kept on the grid after them.
        virtual void write(QByteArrayView bytes) = 0;
        // libvterm's answer to a request it answers (DECRQM, DECRQSS),
        // kept from the server.
        virtual QByteArray ask(QByteArrayView request) = 0;
        // Bytes for the server.
        virtual void reply(QByteArrayView bytes) = 0;
        // ED 3: the lines above the main screen go.
        virtual void eraseScrollback() = 0;
    };

    TerminalControlSequenceHandler(VTermState *state, TerminalScreenGrid &grid, Client &client);

    // Text, or a sequence left to libvterm, on its way there.
    void passThrough(QByteArrayView bytes);
    // True when the sequence was dealt with here and goes no further.
    bool takeControlSequence(QByteArrayView sequence);
    bool takeEscapeSequence(QByteArrayView sequence);
    // A whole device control string, without its introducer and terminator.
    void deviceControlString(QByteArrayView string);
    void repeatPrecedingCharacter(int count);
    // A full reset (RIS), also when a new session starts: the main screen
    // comes back, libvterm resets, and so does what it does not keep (the
    // character sets, concealment, both saved cursors and the alternate
    // screen's cells).
    void fullReset();
    // Whether a DEC private mode is set in libvterm.
    bool isDecModeSet(int mode);

private:
    bool takeDecModes(const TerminalControlSequence &sequence);
    void setDecMode(int mode, bool set);
    void showAlternateScreen(bool shown);
    TerminalSavedCursor &savedCursor();
    void saveCursor();
    void restoreCursor();
    // The bytes that put `saved` back in libvterm; the character sets and
    // concealment are put back here.
    QByteArray restoring(const TerminalSavedCursor &saved);
    // The parameters of libvterm's answer to a status request (DECRQSS)
    // for `setting`; empty when it gives none.
    QByteArray statusOf(QByteArrayView setting);
    // The first number of a margin setting ("r" for the top and bottom, "s"
    // for the left and right), 1-based; 1 when libvterm gives none.
    int firstMargin(char setting);
    // The corner of the margins, which origin mode counts from (the left
    // margin only where left and right margins are on), 0-based.
    VTermPos marginsCorner();
    void reportCursorPosition(bool decForm);
    void resetForColumnMode();
    // A full or soft reset.
    void resetWhatLibvtermDoesNotKeep();

    VTermState *m_state;
    TerminalScreenGrid &m_grid;
    Client &m_client;
    TerminalCharacterSets m_characterSets;
    QByteArray m_translatedText;
    // For the main screen, then the alternate one.
    std::array<TerminalSavedCursor, 2> m_savedCursors;
};
