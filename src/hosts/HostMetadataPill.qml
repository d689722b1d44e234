import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A small capsule on a host's row: an optional symbol and a text, shown as
// given, elided where it is wider than the row.
Rectangle {
    id: pill

    property string text
    property string symbol
    property real maximumWidth: Infinity

    implicitWidth: Math.min(content.implicitWidth + 12, maximumWidth)
    implicitHeight: content.implicitHeight + 4
    radius: height / 2
    color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.12)

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 3

        Label {
            id: symbolLabel
            visible: pill.symbol !== ""
            text: pill.symbol
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        Label {
            width: Math.min(implicitWidth, pill.maximumWidth - 12
                            - (symbolLabel.visible ? symbolLabel.width + content.spacing : 0))
            text: pill.text
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }
}
