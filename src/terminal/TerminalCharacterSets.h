#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>

// The character sets designated to G0 to G3 and whether G1 is shifted in
// (SO) instead of G0 (SI), followed in the stream. A copy is what DECSC
// keeps with the cursor: libvterm 0.1.4 saves neither, so a program that
// draws lines between saving and restoring the cursor came back to them
// with the wrong set; designationBytes() puts a copy back in libvterm.
//
// It also draws the DEC special graphics set as xterm does where libvterm
// 0.1.4 does otherwise: 0x5F is a blank (libvterm prints "_"), 0x79 and
// 0x7A are "≤" and "≥" (libvterm prints the slanted forms U+2A7D and
// U+2A7E, which the terminal's fonts lack).
class TerminalCharacterSets
{
public:
    // An escape sequence "ESC ( X" (and ")", "*", "+"); others are no
    // designation and change nothing.
    void follow(QByteArrayView escapeSequence);
    // Output bytes on their way to libvterm: the SO and SI among them are
    // followed, and text in the graphics set is given xterm's characters
    // (in `translated` when any changed). A whole escape or control
    // sequence is left as it is.
    QByteArrayView text(QByteArrayView bytes, QByteArray &translated);
    // The bytes that designate these sets and shift them in, for libvterm.
    QByteArray designationBytes() const;

private:
    bool usesGraphics() const;

    // What follows the intermediate of each designation, "B" for ASCII.
    std::array<QByteArray, 4> m_designations{"B", "B", "B", "B"};
    bool m_shiftedOut = false;
};
