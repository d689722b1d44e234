import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A form row that opens another screen: a symbol, a title, an optional
// value and a chevron; the whole row is the button.
OttavRowButtonStyle {
    id: row

    property string symbol
    property string value

    Layout.fillWidth: true
    Accessible.name: text
    // The row's symbol and chevron meet its edges: the ring stands clear
    // of them, in the card's margin.
    focusRingOutset: 5
    focusRingRadius: 10

    contentItem: RowLayout {
        Label {
            text: row.symbol
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 15
        }
        Label {
            Layout.fillWidth: true
            text: row.text
            textFormat: Text.PlainText
            color: OttavThemePaletteKey.text
            font.pixelSize: 15
        }
        Label {
            visible: row.value !== ""
            text: row.value
            textFormat: Text.PlainText
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 15
        }
        Label {
            text: "\u203A"
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 17
        }
    }
}
