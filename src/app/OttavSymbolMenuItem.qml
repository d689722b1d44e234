import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A menu entry drawn as its symbol and title; both fade while it is
// disabled, so an entry that cannot be chosen looks it.
MenuItem {
    id: item

    property string symbol

    contentItem: Row {
        spacing: 8
        opacity: item.enabled ? 1 : 0.4

        OttavSymbol {
            anchors.verticalCenter: parent.verticalCenter
            name: item.symbol
            width: 18
            height: title.height
            font.pixelSize: 14
            color: title.color
        }
        Label {
            id: title
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            color: OttavThemePaletteKey.text
        }
    }
}
