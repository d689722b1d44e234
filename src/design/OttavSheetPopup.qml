import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Ottavel

// The frame of the app's modal sheets: as wide as the window up to
// `maxWidth`, and as tall as the window less `topGap` once the window is
// taller than 700. On a wide window it sits in the middle; on a window no
// wider than the sheet (a phone) it rises from the bottom edge, as a phone's
// sheets do, so that no strip of the screen behind shows under it.
//
// The keyboard: a sheet opened by keys shows at once where the keyboard is
// in it, as a first Tab would (a text field keeps it, a button or a list
// shows its ring); one opened by a click shows no ring until a key is
// pressed. However it closes, the keyboard goes back to what had it before
// (the button that opened it, or the button that opened the menu it was
// chosen from), which shows its ring again if it had one.
Popup {
    id: sheet

    property real maxWidth: 640
    property real topGap: 48
    // The screen's unsaved changes, where it has a guard for them (its
    // `unsavedChanges`): while it holds some, Escape asks before the sheet
    // goes, and a press beside it does nothing.
    property DiscardChangesAlert unsavedChanges: null
    readonly property bool holdsChanges: unsavedChanges !== null && unsavedChanges.edited
    readonly property OttavKeyboardReturn keyboardReturn: OttavKeyboardReturn {
        popup: sheet
    }

    // Gives the keyboard a ring where nothing in the sheet shows it yet.
    function showKeyboard() {
        // The popup's own item, which holds the background and the content.
        const root = contentItem ? contentItem.parent : null
        const focused = root ? root.Window.activeFocusItem : null
        if (!opened || !holds(root, focused) || showsKeyboard(root, focused))
            return
        if (focused.activeFocusOnTab && focused.focusReason !== undefined) {
            // A control that took the keyboard as the sheet opened (the
            // record button, a question's Cancel).
            focused.focusReason = Qt.TabFocusReason
            return
        }
        const first = focused.nextItemInFocusChain(true)
        if (first !== focused && holds(root, first))
            first.forceActiveFocus(Qt.TabFocusReason)
    }
    function holds(root, item) {
        for (let up = item; up; up = up.parent) {
            if (up === root)
                return true
        }
        return false
    }
    // A text field shows its cursor, a control the ring a Tab gave it, a
    // list (or its row, which it hands the keyboard) the ring of its
    // current row.
    function showsKeyboard(root, item) {
        if ((item.cursorPosition !== undefined && !item.readOnly) || item.visualFocus)
            return true
        for (let up = item; up && up !== root; up = up.parent) {
            if (up.currentIndex !== undefined && up.currentItem !== undefined)
                return up.currentIndex >= 0
        }
        return false
    }

    parent: T.Overlay.overlay
    width: parent ? Math.min(parent.width, maxWidth) : maxWidth
    height: parent ? (parent.height > 700 ? parent.height - topGap : parent.height) : 480
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? (width >= parent.width ? parent.height - height : Math.round((parent.height - height) / 2)) : 0
    modal: true
    padding: 0
    onAboutToShow: keyboardReturn.remember()
    // After the content has taken the keyboard where it wants it.
    onOpened: if (OttavInputSource.fromKeyboard) Qt.callLater(showKeyboard)
    onClosed: keyboardReturn.giveBack()

    // A picker's list open over the sheet takes the input from it without
    // dimming: the sheet is then drawn dimmed over the window as before.
    T.Overlay.modeless: Rectangle {
        color: Color.transparent(palette.shadow, 0.5)
    }
}
