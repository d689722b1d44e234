import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// The entries of a menu or of a picker's list, in its popup. As tall as its
// entries, and cut to the room the window leaves the popup: then it scrolls
// under the wheel, a drag on the entries and its scroll bar, which shows
// that more entries lie past the edge (a cut entry alone did not). A ring
// in the accent shows the entry the keyboard is on (`currentIndex`).
ListView {
    implicitHeight: contentHeight
    interactive: contentHeight > height
    clip: true
    // Every entry laid out, not only those in view: the view then knows
    // its exact length. Estimated from the entries in view (a heading is
    // shorter than an entry), the length changed as the list scrolled, and
    // the scroll bar threw the view back to its top when a wheel's scroll
    // came to rest. A menu has made its entries already; a picker's are few.
    cacheBuffer: 10000
    ScrollBar.vertical: OttavScrollBar {}

    // Over the entry, whose own highlight barely differs from the popup's
    // background in some themes.
    highlightMoveDuration: 0
    highlight: Rectangle {
        objectName: "menuFocusRing"
        z: 2
        radius: 6
        color: Qt.alpha(OttavThemePaletteKey.accent, 0.08)
        border.width: 2
        border.color: OttavThemePaletteKey.accent
    }
}
