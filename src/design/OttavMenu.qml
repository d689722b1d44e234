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
// an entry gives it back there in turn). One taller than the room the
// window leaves it scrolls, with a scroll bar.
Menu {
    id: menu

    // Clear of the window's edges, as the sheets are: Qt's own menus open
    // flush against the top or the side where they do not fit.
    margins: 12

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

    contentItem: OttavPopupList {
        // The keyboard is in this menu while this list or an entry has it.
        readonly property Menu menu: menu
        model: menu.contentModel
        currentIndex: menu.currentIndex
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
