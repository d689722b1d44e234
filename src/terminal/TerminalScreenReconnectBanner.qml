import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A lost connection over the terminal: what happened, the attempt running
// now, and the ways to reconnect at once or close.
TerminalScreenOverlayCard {
    id: banner

    required property TerminalScreenModel screenModel
    required property TerminalScreenBannerRound round
    // Its buttons on the round, top to bottom.
    readonly property var buttons: [reconnectNowButton, reconnectCloseButton]

    objectName: "reconnectBanner"
    padding: 14

    contentItem: ColumnLayout {
        spacing: 10

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true

            Label {
                objectName: "reconnectTitle"
                Layout.fillWidth: true
                text: banner.screenModel.reconnectTitle
                textFormat: Text.PlainText
                color: OttavThemePaletteKey.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "reconnectDetail"
                Layout.fillWidth: true
                text: banner.screenModel.reconnectDetail
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 12
            }
        }

        ProgressBar {
            Layout.fillWidth: true
            Layout.maximumHeight: 4
            visible: banner.screenModel.isReconnectAttemptRunning
            indeterminate: true
            palette.dark: OttavThemePaletteKey.accent
            palette.midlight: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.2)
        }

        RowLayout {
            spacing: 12
            Layout.fillWidth: true

            TerminalScreenBannerButton {
                id: reconnectNowButton
                objectName: "reconnectNowButton"
                round: banner.round
                text: banner.screenModel.reconnectButtonTitle
                tone: OttavCapsuleButtonStyle.Primary
                enabled: !banner.screenModel.isReconnectAttemptRunning
                // The attempt it starts disables it.
                keyboardSuccessor: reconnectCloseButton
                onClicked: banner.screenModel.reconnectNow()
            }
            TerminalScreenBannerButton {
                id: reconnectCloseButton
                objectName: "reconnectCloseButton"
                round: banner.round
                text: qsTr("Close")
                tone: OttavCapsuleButtonStyle.Neutral
                onClicked: banner.screenModel.closeFromBanner()
            }
        }
    }
}
