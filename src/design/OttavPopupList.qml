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
    // The arrows are the menu's or the picker's, which skip what cannot be
    // chosen: the list's own (on while it scrolls) moved the ring onto a
    // heading or a disabled entry, away from the entry Return chooses.
    keyNavigationEnabled: false
    clip: true
    // Every entry laid out, not only those in view: the view then knows
    // its exact length. Estimated from the entries in view (a heading is
    // shorter than an entry), the length changed as the list scrolled, and
    // the scroll bar threw the view back to its top when a wheel's scroll
    // came to rest. A menu has made its entries already; a picker's are few.
    cacheBuffer: 10000
    ScrollBar.vertical: OttavScrollBar {}

    // Over the entry, whose own highlight barely differs from the popup's
    // background in some themes; on it at once (at the default speed it
    // trailed the highlight by a few entries' time).
    highlightMoveDuration: 0
    highlightMoveVelocity: -1
    highlight: Rectangle {
        objectName: "menuFocusRing"
        z: 2
        radius: 6
        color: Qt.alpha(OttavThemePaletteKey.accent, 0.08)
        border.width: 2
        border.color: OttavThemePaletteKey.accent
    }
}
