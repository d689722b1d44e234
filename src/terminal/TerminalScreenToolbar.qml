import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The terminal screen's toolbar: the session's actions, or the search bar
// in their place. The bar covers no row of the terminal, so it never hides
// the match it shows, and the toolbar keeps its height, so the terminal
// keeps its size.
ToolBar {
    id: toolbar

    required property TerminalScreenModel screenModel
    required property bool isWorkspaceActive

    // The close button's press: the screen decides whether the session
    // closes at once.
    signal closeRequested()

    objectName: "terminalToolbar"
    background: Rectangle {
        color: OttavThemePaletteKey.surface
    }

    StackLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        currentIndex: toolbar.screenModel.showsSearchBar ? 1 : 0

        TerminalScreenActions {
            screenModel: toolbar.screenModel
            isWorkspaceActive: toolbar.isWorkspaceActive
            onCloseRequested: toolbar.closeRequested()
        }

        TerminalScreenSearchBar {
            screenModel: toolbar.screenModel
        }
    }
}
