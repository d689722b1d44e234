import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One entry of a listed folder (on a server or on this device): its symbol,
// name and detail line, and a chevron for a folder. A tap opens it; the
// owner places the swipe actions and the context menu. A picked row keeps
// an accent wash and a check mark.
OttavRowButtonStyle {
    id: row

    required property string name
    required property string detailText
    required property string symbol
    required property bool isDirectory
    required property bool isPicked

    signal menuRequested()

    Accessible.name: OttavVisibleText.name(name)
    Accessible.checkable: isPicked
    Accessible.checked: isPicked
    Keys.onMenuPressed: row.menuRequested()

    background: Rectangle {
        objectName: "rowButtonWash"
        radius: 12
        color: row.down ? Qt.alpha(OttavThemePaletteKey.accent, 0.12)
                        : row.isPicked ? Qt.alpha(OttavThemePaletteKey.accent, 0.16)
                        : row.visualFocus ? Qt.alpha(OttavThemePaletteKey.accent, 0.08) : "transparent"
    }

    contentItem: RowLayout {
        spacing: 12

        OttavSymbol {
            Layout.preferredWidth: 22
            name: row.symbol
            color: row.isDirectory ? OttavThemePaletteKey.accent : OttavThemePaletteKey.secondaryText
            font.pixelSize: 18
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                objectName: "fileRowName"
                Layout.fillWidth: true
                text: OttavVisibleText.name(row.name)
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: OttavThemePaletteKey.text
                font.pixelSize: 15
            }
            Label {
                objectName: "fileRowDetail"
                Layout.fillWidth: true
                visible: text !== ""
                text: row.detailText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 12
            }
        }
        OttavSymbol {
            visible: row.isPicked
            name: "checkmark"
            color: OttavThemePaletteKey.accent
            font.pixelSize: 14
        }
        OttavSymbol {
            objectName: "folderChevron"
            visible: row.isDirectory
            name: "chevron.right"
            color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.6)
            font.pixelSize: 14
        }
    }
}
