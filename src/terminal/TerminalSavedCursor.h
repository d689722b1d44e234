#pragma once

#include "terminal/TerminalCharacterSets.h"

#include <QByteArray>

// What DECSC keeps and DECRC puts back, as xterm keeps it: the cursor's
// place, the pen, whether what is written is protected (DECSCA), origin
// mode, the character sets and concealment. A default one is what DECRC
// gives when nothing was saved: the top left corner, a plain pen, origin
// mode off and ASCII.
struct TerminalSavedCursor
{
    // 0-based, counted from the screen's corner.
    int row = 0;
    int column = 0;
    // The SGR parameters of the pen as libvterm reports them (DECRQSS);
    // empty for the plain pen.
    QByteArray pen;
    // The DECSCA parameter as libvterm reports it.
    QByteArray protection = "0";
    bool originMode = false;
    TerminalCharacterSets characterSets;
    bool concealed = false;
};
