import QtQuick
import Ottavel

// The round that Tab and Shift+Tab go along while a banner over or below
// the terminal (a lost connection, an upload, an ended shell, no terminal
// on the server) has buttons: the terminal and those buttons, as they go
// round a form's buttons. The terminal itself still scrolls and copies, and
// sees no key while a button has the keyboard.
Item {
    id: round

    required property TerminalController controller
    // The banners' buttons, top to bottom as they show.
    property var buttons: []
    // Those that Tab reaches now.
    readonly property var reachableButtons: buttons.filter(button => button.visible && button.enabled)
    readonly property bool terminalHasKeyboard: controller.view !== null && controller.view.activeFocus

    // From `from` (null for the terminal) one step along the round.
    function move(from, step) {
        const count = reachableButtons.length
        const at = from ? reachableButtons.indexOf(from) : (step > 0 ? -1 : count)
        const next = at + step
        if (next >= 0 && next < count)
            reachableButtons[next].forceActiveFocus(step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        else
            controller.focus()
    }

    Shortcut {
        sequence: "Tab"
        enabled: round.terminalHasKeyboard && round.reachableButtons.length > 0
        onActivated: round.move(null, 1)
    }
    Shortcut {
        sequences: ["Backtab", "Shift+Backtab"]
        enabled: round.terminalHasKeyboard && round.reachableButtons.length > 0
        onActivated: round.move(null, -1)
    }
}
