import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A menu that keeps every press inside it. A disabled entry takes no press,
// and neither does the menu's padding: without the area behind its entries
// the press went through to what lies under the menu (a file row, which
// opened). While open it has the keyboard (over a terminal too): the
// arrows move through its entries, a ring in the accent shows which one
// Return or Space chooses, and Escape closes it; the keyboard then goes
// back to what opened it, with its ring if it had one (a sheet opened from
// an entry gives it back there in turn). One taller than the window
// scrolls, with a scroll bar.
Menu {
    id: menu

    readonly property OttavKeyboardReturn keyboardReturn: OttavKeyboardReturn {
        popup: menu
    }

    onAboutToShow: keyboardReturn.remember()
    onClosed: keyboardReturn.giveBack()

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 40
        color: menu.palette.window
        border.color: menu.palette.dark

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
    }

    contentItem: ListView {
        // The keyboard is in this menu while this list or an entry has it.
        readonly property Menu menu: menu
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > Window.window.height
                                   : false
        clip: true
        // Every entry laid out, not only those in view: the view then knows
        // its exact length. Estimated from the entries in view (a heading is
        // shorter than an entry), the length changed as the menu scrolled, and
        // the scroll bar threw the view back to its top when a wheel's scroll
        // came to rest. The menu has made its entries already either way.
        cacheBuffer: 10000
        currentIndex: menu.currentIndex
        // A menu taller than the window is cut to fit and scrolls: the bar
        // shows that more entries lie below, which a cut entry alone did not.
        ScrollBar.vertical: OttavScrollBar {}

        // Over the entry, whose own highlight barely differs from the
        // menu's background in some themes.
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

    // Up in a menu with no entry highlighted yet goes to its last entry, as
    // Down goes to its first; Qt's menu moves up only from a highlighted one.
    Shortcut {
        sequence: "Up"
        enabled: menu.opened && menu.currentIndex < 0
        onActivated: {
            for (let index = menu.count - 1; index >= 0; --index) {
                const entry = menu.itemAt(index)
                if (entry && entry.activeFocusOnTab && entry.enabled && entry.visible) {
                    menu.currentIndex = index
                    return
                }
            }
        }
    }
}
