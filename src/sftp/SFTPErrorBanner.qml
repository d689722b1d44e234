import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// An error while connected: the message with a Dismiss button.
Control {
    id: banner

    required property string message
    signal dismissed()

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
            objectName: "errorBannerMessage"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: banner.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 12
        }
        OttavCapsuleButtonStyle {
            objectName: "errorBannerDismiss"
            Layout.alignment: Qt.AlignTop
            text: qsTr("Dismiss")
            tone: OttavCapsuleButtonStyle.Neutral
            size: OttavCapsuleButtonStyle.Compact
            onClicked: banner.dismissed()
        }
    }
}
