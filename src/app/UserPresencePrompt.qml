import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ottavel

// The in-app stand-in for local authentication: while a protected secret's
// read waits for the person, this asks them to confirm with the reader's
// reason. Cancel is the default (Return and Escape cancel); only a press on
// Confirm lets the secret out.
Popup {
    id: prompt

    // The question to show; null shows nothing.
    property InAppUserPresence presence: null

    // Follows the question exactly, also from one queued question to the
    // next: the popup never closes itself.
    visible: presence !== null && presence.isAsking
    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    width: Math.min(420, (parent ? parent.width : 420) - 32)
    padding: 20

    onOpened: cancelButton.forceActiveFocus()

    background: Rectangle {
        radius: 14
        color: OttavThemePaletteKey.elevatedSurface
        border.width: 1
        border.color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.24)
    }

    contentItem: ColumnLayout {
        spacing: 14

        Label {
            Layout.fillWidth: true
            text: qsTr("Confirm It's You")
            color: OttavThemePaletteKey.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "presenceReason"
            Layout.fillWidth: true
            text: prompt.presence ? prompt.presence.reason : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.secondaryText
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10

            OttavCapsuleButtonStyle {
                id: cancelButton

                objectName: "presenceCancel"
                text: qsTr("Cancel")
                // Drawn as the default: it is the one Return presses.
                tone: OttavCapsuleButtonStyle.Primary
                size: OttavCapsuleButtonStyle.Compact
                focus: true
                onClicked: prompt.presence.dismiss()
                Keys.onEscapePressed: clicked()
            }
            OttavCapsuleButtonStyle {
                objectName: "presenceConfirm"
                text: qsTr("Confirm")
                tone: OttavCapsuleButtonStyle.Neutral
                size: OttavCapsuleButtonStyle.Compact
                onClicked: prompt.presence.answer(true)
                Keys.onEscapePressed: cancelButton.clicked()
            }
        }
    }
}
