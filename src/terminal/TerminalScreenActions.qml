import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The session's actions in the toolbar, around the host's name. None takes
// the keyboard from the terminal; only the selected session shows them.
RowLayout {
    id: actions

    required property TerminalScreenModel screenModel
    required property bool isWorkspaceActive

    signal closeRequested()

    // A phone's width, or a pane of a split on a tablet held upright: the
    // six buttons draw closer and the name smaller, so that the name keeps
    // more than its first letters.
    readonly property bool isNarrow: width < 440

    spacing: isNarrow ? 4 : 8

    OttavIconButtonStyle {
        objectName: "closeSessionButton"
        visible: actions.isWorkspaceActive && actions.screenModel.canCloseSession
        focusPolicy: Qt.NoFocus
        text: "\u2715"
        Accessible.name: qsTr("Close Session")
        onClicked: actions.closeRequested()
    }

    Label {
        Layout.fillWidth: true
        Layout.preferredHeight: 44
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        text: OttavVisibleText.visible(actions.screenModel.hostName)
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: OttavThemePaletteKey.primaryLabel
        font.pixelSize: actions.isNarrow ? 13 : 15
        font.weight: Font.DemiBold
    }

    OttavIconButtonStyle {
        objectName: "commandPaletteButton"
        visible: actions.isWorkspaceActive
        focusPolicy: Qt.NoFocus
        tone: OttavIconButtonStyle.Accent
        size: 34
        text: "\u2318"
        Accessible.name: qsTr("Command Palette")
        onClicked: actions.screenModel.showingCommandPalette = true
    }

    OttavIconButtonStyle {
        objectName: "searchTerminalButton"
        visible: actions.isWorkspaceActive
        focusPolicy: Qt.NoFocus
        tone: OttavIconButtonStyle.Accent
        icon.source: "qrc:/Ottavel/design/icons/magnifyingglass.svg"
        Accessible.name: qsTr("Search Terminal")
        onClicked: actions.screenModel.openSearch()
    }

    OttavIconButtonStyle {
        objectName: "voiceCommandButton"
        visible: actions.isWorkspaceActive
        focusPolicy: Qt.NoFocus
        tone: OttavIconButtonStyle.Accent
        size: 34
        text: "\u25C9"
        Accessible.name: qsTr("Voice Command")
        onClicked: actions.screenModel.showingVoice = true
    }

    OttavIconButtonStyle {
        id: clipboardButton
        objectName: "clipboardMenuButton"
        visible: actions.isWorkspaceActive
        focusPolicy: Qt.NoFocus
        tone: OttavIconButtonStyle.Accent
        icon.source: "qrc:/Ottavel/design/icons/paperclip.svg"
        Accessible.name: qsTr("Clipboard and Attachments")
        Accessible.description: qsTr("Ctrl+Shift+A")
        onClicked: clipboardMenu.open()

        // The button takes no keyboard, so that the terminal keeps it: the
        // menu opens by keys from anywhere in the session instead, on its
        // first entry, and gives the keyboard back to the terminal.
        Shortcut {
            sequence: "Ctrl+Shift+A"
            enabled: clipboardButton.visible
            onActivated: clipboardMenu.open()
        }

        TerminalScreenClipboardMenu {
            id: clipboardMenu
            screenModel: actions.screenModel
            y: clipboardButton.height
        }
    }

    OttavIconButtonStyle {
        objectName: "snippetsButton"
        visible: actions.isWorkspaceActive
        focusPolicy: Qt.NoFocus
        tone: OttavIconButtonStyle.Accent
        size: 34
        text: "\u26A1"
        Accessible.name: qsTr("Snippets")
        onClicked: actions.screenModel.snippets.showingSnippets = true
    }
}
