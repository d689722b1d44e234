import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A menu that keeps every press inside it. A disabled entry takes no press,
// and neither does the menu's padding: without the area behind its entries
// the press went through to what lies under the menu (a file row, which
// opened). A press outside it only closes it, as on every desktop: the
// menu is modal without dimming, and what lies under it does not act.
// While open it has the keyboard (over a terminal too): the arrows move
// through its entries that can be chosen, a ring in the accent shows which
// one Return or Space chooses (opened by keys, the first one at once), and
// Escape closes it; the keyboard then goes back to what opened it, with
// its ring if it had one (a sheet opened from an entry gives it back there
// in turn). One taller than the room the window leaves it scrolls, with a
// scroll bar.
Menu {
    id: menu

    // Clear of the window's edges, as the sheets are: Qt's own menus open
    // flush against the top or the side where they do not fit.
    margins: 12
    modal: true
    dim: false
    topPadding: 4
    bottomPadding: 4

    readonly property OttavKeyboardReturn keyboardReturn: OttavKeyboardReturn {
        popup: menu
    }

    // The first entry that can be chosen from `index` on, going by `step`
    // (1 or -1); -1 when there is none.
    function choosableEntryFrom(index, step) {
        for (; index >= 0 && index < count; index += step) {
            const entry = itemAt(index)
            if (entry && entry.activeFocusOnTab && entry.enabled && entry.visible && entry.height > 0)
                return index
        }
        return -1
    }

    onAboutToShow: keyboardReturn.remember()
    onOpened: if (OttavInputSource.fromKeyboard) currentIndex = choosableEntryFrom(0, 1)
    onClosed: keyboardReturn.giveBack()

    background: OttavPopupSurface {
        implicitWidth: 200
        implicitHeight: 40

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
        onActivated: menu.currentIndex = menu.choosableEntryFrom(menu.count - 1, -1)
    }
}
