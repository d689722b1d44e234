import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The server refused a terminal, so the shell runs without one: what that
// means, until OK. Below the terminal as the session end's banner is, on
// room of its own, so that it covers none of the rows the shell prints.
TerminalScreenOverlayCard {
    id: banner

    required property TerminalScreenModel screenModel
    required property TerminalScreenBannerRound round
    // Its buttons on the round, top to bottom.
    readonly property var buttons: [noTerminalOkButton]

    objectName: "noTerminalBanner"
    padding: 14
    visible: screenModel.showsNoTerminalBanner

    contentItem: ColumnLayout {
        spacing: 10

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true

            Label {
                Layout.fillWidth: true
                text: qsTr("No terminal on this server")
                color: OttavThemePaletteKey.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("The server refused a terminal for this session, so the shell runs without one. What you type shows here and goes to the shell a line at a time, when you press Return; full-screen programs and tmux do not work.")
                wrapMode: Text.Wrap
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 12
            }
        }

        TerminalScreenBannerButton {
            id: noTerminalOkButton
            objectName: "noTerminalOkButton"
            round: banner.round
            text: qsTr("OK")
            tone: OttavCapsuleButtonStyle.Neutral
            onClicked: banner.screenModel.dismissNoTerminalBanner()
        }
    }
}
