import QtQuick
import Ottavel

// The label of the Hosts tab and of the split menu: a symbol beside a title
// and a small caption, which a compact label leaves out. The symbol and the
// title take the primary label colour; the caption the secondary text
// colour.
Row {
    id: label

    // A symbol name of OttavSymbol.
    property string symbol
    property string title
    property string caption
    property bool compact: false

    spacing: 8

    OttavSymbol {
        anchors.verticalCenter: parent.verticalCenter
        name: label.symbol
        color: OttavThemePaletteKey.primaryLabel
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1

        Text {
            text: label.title
            color: OttavThemePaletteKey.primaryLabel
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Text {
            visible: !label.compact
            text: label.caption
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 11
        }
    }
}
