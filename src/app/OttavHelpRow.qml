import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One help entry: its symbol and title, and below them the whole detail
// text over as many lines as it needs. Not tappable. Laid out with anchors
// and columns: wrapping labels inside row layouts do not give the row their
// wrapped height.
Item {
    id: row

    // {id, title, systemImage, detail}
    required property var item

    Layout.fillWidth: true
    implicitHeight: content.implicitHeight + 8

    Column {
        id: content
        y: 4
        width: row.width
        spacing: 6

        Item {
            width: content.width
            height: Math.max(title.implicitHeight, glyph.implicitHeight)

            OttavSymbol {
                id: glyph
                width: 22
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                name: row.item.systemImage
                color: OttavThemePaletteKey.accent
                font.pixelSize: 16
            }
            Label {
                id: title
                objectName: "helpItemTitle"
                anchors.left: glyph.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: row.item.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: OttavThemePaletteKey.text
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
        }
        Label {
            objectName: "helpItemDetail"
            width: content.width
            text: row.item.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 14
        }
    }
}
