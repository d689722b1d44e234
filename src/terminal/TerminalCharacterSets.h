#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>

// The character sets designated to G0 to G3 and whether G1 is shifted in
// (SO) instead of G0 (SI), followed in the stream and kept with the cursor
// by DECSC. libvterm 0.1.4 saves neither with the cursor, so a program that
// draws lines between saving and restoring the cursor came back to them
// with the wrong set: what restore() gives puts them back in libvterm.
class TerminalCharacterSets
{
public:
    // An escape sequence "ESC ( X" (and ")", "*", "+"); others are no
    // designation and change nothing.
    void follow(QByteArrayView escapeSequence);
    // The SO and SI among output bytes.
    void followShifts(QByteArrayView bytes);
    void save();
    // Back to the sets saved last (the defaults when none were), and the
    // bytes that put them back in libvterm.
    QByteArray restore();
    // A full or soft reset: ASCII everywhere, nothing shifted, nothing saved.
    void reset();

private:
    struct State
    {
        // What follows the intermediate of each designation, "B" for ASCII.
        std::array<QByteArray, 4> designations{"B", "B", "B", "B"};
        bool shiftedOut = false;
    };

    State m_current;
    State m_saved;
};
