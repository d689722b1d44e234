import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// One row of the command palette: the symbol on an accent tile, the title,
// and the subtitle (at most two lines) when there is one. The whole row is
// one button. No state.
OttavRowButtonStyle {
    id: row

    property string title
    property string subtitle
    property string systemImage

    Accessible.name: subtitle !== "" ? title + ", " + subtitle : title
    topPadding: 3
    bottomPadding: 3
    leftPadding: 4
    rightPadding: 4


    // Anchored rather than laid out, so the row takes the height of its
    // wrapped subtitle.
    contentItem: Item {
        implicitHeight: Math.max(tile.height, texts.implicitHeight)

        Rectangle {
            id: tile
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            radius: 8
            color: Qt.alpha(OttavThemePaletteKey.accent, 0.12)

            OttavSymbol {
                anchors.centerIn: parent
                name: row.systemImage
                color: OttavThemePaletteKey.accent
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
        }
        Column {
            id: texts
            anchors.left: tile.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3

            Label {
                width: texts.width
                text: OttavVisibleText.visible(row.title)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: OttavThemePaletteKey.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "paletteRowSubtitle"
                width: texts.width
                visible: row.subtitle !== ""
                text: OttavVisibleText.visible(row.subtitle)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 12
            }
        }
    }
}
