import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// An error while connected: the message with one button, Dismiss unless
// the banner offers another action (Reconnect).
Control {
    id: banner

    required property string message
    property string actionTitle: qsTr("Dismiss")
    // Names for finding the parts, apart for each banner.
    property string messageObjectName: "errorBannerMessage"
    property string actionObjectName: "errorBannerDismiss"
    signal actionTriggered()

    padding: 12

    background: Item {
        OttavShadow {
            anchors.fill: parent
            cornerRadius: 14
            color: Qt.alpha("black", 0.12)
            blur: 8
            offsetY: 3
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: OttavThemePaletteKey.surface
            border.width: 1
            border.color: Qt.alpha("orange", 0.25)
        }
    }

    contentItem: RowLayout {
        spacing: 10

        OttavSymbol {
            Layout.alignment: Qt.AlignTop
            name: "exclamationmark.triangle.fill"
            color: "orange"
            font.pixelSize: 16
        }
        Label {
            objectName: banner.messageObjectName
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: banner.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 12
        }
        OttavCapsuleButtonStyle {
            objectName: banner.actionObjectName
            Layout.alignment: Qt.AlignTop
            text: banner.actionTitle
            tone: OttavCapsuleButtonStyle.Neutral
            size: OttavCapsuleButtonStyle.Compact
            onClicked: banner.actionTriggered()
        }
    }
}
