import QtQuick
import QtQuick.Templates as T
import Ottavel

// Gives the keyboard back, as a popup closes, to what had it when the popup
// opened (the button that opened a sheet, a host row, a text editor in a
// sheet), the way it had come there: a control that Tab had reached shows
// its ring again, whether Escape closed the popup or one of its buttons
// did. Nothing moves when that item has gone meanwhile, or when another
// popup has taken the keyboard.
QtObject {
    id: keyboardReturn

    required property T.Popup popup
    // What had the keyboard as the popup opened, and how it had come.
    property Item previous: null
    property int previousReason: Qt.OtherFocusReason

    // Whether the item lies in a popup (the overlay holds them all).
    function isInPopup(item) {
        for (let up = item; up; up = up.parent) {
            if (up === T.Overlay.overlay)
                return true
        }
        return false
    }

    // Called by the popup's aboutToShow, before it takes the keyboard.
    function remember() {
        previous = popup.parent ? popup.parent.Window.activeFocusItem : null
        previousReason = previous ? previous.focusReason ?? Qt.OtherFocusReason : Qt.OtherFocusReason
    }

    // Called by the popup's closed, before the owner's own handler, which
    // may still send the keyboard elsewhere.
    function giveBack() {
        const item = previous
        previous = null
        const focused = popup.parent ? popup.parent.Window.activeFocusItem : null
        if (!item || !item.visible || !item.enabled || (focused && isInPopup(focused)))
            return
        item.forceActiveFocus(previousReason)
        // The popup's own close may have given it the keyboard already, as
        // a popup's: a control's ring follows the reason.
        if (item.focusReason !== undefined)
            item.focusReason = previousReason
    }
}
