import QtQuick
import Ottavel

// An alert of the terminal screen: it gives the keyboard back to the
// terminal when it closes, not to whatever had it before. Like every alert
// of the sessions, it takes turns: sessions that fail together show their
// alerts one after another.
OttavAlert {
    id: alert

    required property TerminalController controller
    required property bool isWorkspaceActive

    takesTurns: true
    onClosed: if (alert.isWorkspaceActive) alert.controller.focus()
}
