import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The upload that runs: where it goes, how far it is, and its Cancel.
TerminalScreenOverlayCard {
    id: card

    required property TerminalScreenModel screenModel
    required property TerminalScreenBannerRound round
    // Its buttons on the round, top to bottom.
    readonly property var buttons: [uploadCancelButton]

    objectName: "uploadCard"
    padding: 14

    contentItem: ColumnLayout {
        spacing: 10

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                Label {
                    objectName: "uploadTitle"
                    Layout.fillWidth: true
                    text: card.screenModel.isCancellingAttachmentUpload ? qsTr("Cancelling upload\u2026")
                                                                        : qsTr("Uploading attachment\u2026")
                    color: OttavThemePaletteKey.text
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                // Ends the upload; what it wrote goes with it.
                TerminalScreenBannerButton {
                    id: uploadCancelButton
                    objectName: "uploadCancelButton"
                    round: card.round
                    Layout.fillWidth: false
                    text: qsTr("Cancel")
                    tone: OttavCapsuleButtonStyle.Neutral
                    enabled: !card.screenModel.isCancellingAttachmentUpload
                    onClicked: card.screenModel.cancelAttachmentUpload()
                }
            }
            // The end of a long folder stays in view.
            RowLayout {
                Layout.fillWidth: true
                spacing: 4

                Label {
                    text: qsTr("Target:")
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 12
                }
                Label {
                    objectName: "uploadTarget"
                    Layout.fillWidth: true
                    text: card.screenModel.attachmentUploadFolder
                    textFormat: Text.PlainText
                    elide: Text.ElideLeft
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 12
                }
            }
        }

        // The file under way and how much of the batch is sent.
        Label {
            objectName: "uploadDetail"
            Layout.fillWidth: true
            visible: text !== ""
            text: card.screenModel.attachmentUploadDetail
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 12
        }

        ProgressBar {
            objectName: "uploadProgress"
            Layout.fillWidth: true
            Layout.maximumHeight: 4
            from: 0
            to: 1
            value: card.screenModel.attachmentUploadProgress
            palette.dark: OttavThemePaletteKey.accent
            palette.midlight: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.2)
        }
    }
}
