import QtQuick
import QtQuick.Templates as T
import Ottavel

// Gives the keyboard back, as a popup closes, to what had it when the popup
// opened (the button that opened a sheet, a host row, a text editor in a
// sheet), the way it had come there: a control that Tab had reached shows
// its ring again, whether Escape closed the popup or one of its buttons
// did. Nothing moves when that item has gone meanwhile, or when something
// else has taken the keyboard.
QtObject {
    id: keyboardReturn

    required property T.Popup popup
    // What had the keyboard as the popup opened, and how it had come.
    property Item previous: null
    property int previousReason: Qt.OtherFocusReason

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
        if (!item || !item.visible || !item.enabled)
            return
        // Another popup has the keyboard, or the owner sent it elsewhere
        // while the popup was open (an editor's Cancel in its question gives
        // it to the text): it stays there.
        if (focused && focused !== item && focused !== popup.parent.Window.contentItem)
            return
        item.forceActiveFocus(previousReason)
        // The popup's own close may have given it the keyboard already, as
        // a popup's: a control's ring follows the reason.
        if (item.focusReason !== undefined)
            item.focusReason = previousReason
    }
}
