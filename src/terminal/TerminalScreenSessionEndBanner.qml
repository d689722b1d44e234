import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A session that ended with last words to read: the shell's end and the
// way to reconnect or close. It takes room of its own below the terminal,
// which keeps its last rows in view above it, so that it covers nothing
// the shell printed.
TerminalScreenOverlayCard {
    id: banner

    required property TerminalScreenModel screenModel
    required property TerminalScreenBannerRound round
    // Its buttons on the round, top to bottom.
    readonly property var buttons: [sessionEndReconnectButton, sessionEndCloseButton]

    objectName: "sessionEndBanner"
    padding: 14
    visible: screenModel.showsSessionEndBanner

    contentItem: ColumnLayout {
        spacing: 10

        Label {
            objectName: "sessionEndMessage"
            Layout.fillWidth: true
            text: banner.screenModel.sessionEndMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }

        RowLayout {
            spacing: 12
            Layout.fillWidth: true

            TerminalScreenBannerButton {
                id: sessionEndReconnectButton
                objectName: "sessionEndReconnectButton"
                round: banner.round
                text: qsTr("Reconnect")
                tone: OttavCapsuleButtonStyle.Primary
                onClicked: banner.screenModel.reconnectManually()
            }
            TerminalScreenBannerButton {
                id: sessionEndCloseButton
                objectName: "sessionEndCloseButton"
                round: banner.round
                text: qsTr("Close")
                tone: OttavCapsuleButtonStyle.Neutral
                onClicked: banner.screenModel.closeSession()
            }
        }
    }
}
