import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A small capsule on a host's row: an optional symbol and a text, shown as
// given.
Rectangle {
    id: pill

    property string text
    property string symbol

    implicitWidth: content.implicitWidth + 12
    implicitHeight: content.implicitHeight + 4
    radius: height / 2
    color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.12)

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 3

        Label {
            visible: pill.symbol !== ""
            text: pill.symbol
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        Label {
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
