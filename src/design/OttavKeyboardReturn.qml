import QtQuick
import QtQuick.Templates as T
import Ottavel

// Gives the keyboard back, as a popup closes, to what had it when the popup
// opened (the button that opened a sheet, a host row, a text editor in a
// sheet), the way it had come there: a control that Tab had reached shows
// its ring again, whether Escape closed the popup or one of its buttons
// did. A popup opened from a menu's entry gives it back to what opened the
// menu, as the menu would have (the menu is gone by then). When that item
// has gone meanwhile or can no longer take it (the menu deleted its row),
// the nearest control in the same sheet takes it, or the sheet itself:
// never the page behind. Nothing moves when something else has taken the
// keyboard.
QtObject {
    id: keyboardReturn

    required property T.Popup popup
    // What had the keyboard as the popup opened, and how it had come.
    property Item previous: null
    property int previousReason: Qt.OtherFocusReason
    readonly property OttavKeyboardTrail trail: OttavKeyboardTrail {}

    // Called by the popup's aboutToShow, before it takes the keyboard.
    function remember() {
        const focused = popup.parent ? popup.parent.Window.activeFocusItem : null
        const menu = menuHolding(focused)
        if (menu) {
            previous = menu.keyboardReturn.previous
            previousReason = menu.keyboardReturn.previousReason
        } else {
            previous = focused
            previousReason = focused ? focused.focusReason ?? Qt.OtherFocusReason : Qt.OtherFocusReason
        }
        trail.remember(previous)
    }

    // The open menu whose entry (or whose list) has the keyboard, if any:
    // each knows its menu.
    function menuHolding(item) {
        for (let up = item; up; up = up.parent) {
            if (up.menu !== undefined)
                return up.menu && up.menu.keyboardReturn ? up.menu : null
        }
        return null
    }

    // Called by the popup's closed, before the owner's own handler, which
    // may still send the keyboard elsewhere.
    function giveBack() {
        const remembered = previous
        previous = null
        const focused = popup.parent ? popup.parent.Window.activeFocusItem : null
        const item = remembered && remembered.visible && remembered.enabled ? remembered : trail.nearestControl()
        trail.remember(null)
        if (!item)
            return
        // Another popup has the keyboard, or the owner sent it elsewhere
        // while the popup was open (an editor's Cancel in its question gives
        // it to the text): it stays there. Behind an open sheet it is lost.
        if (focused && focused !== item && focused !== popup.parent.Window.contentItem && !trail.isCovered(focused))
            return
        item.forceActiveFocus(previousReason)
        // The popup's own close may have given it the keyboard already, as
        // a popup's: a control's ring follows the reason.
        if (item.focusReason !== undefined)
            item.focusReason = previousReason
    }
}
