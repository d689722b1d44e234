import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A menu entry drawn as its symbol and title; both fade while it is
// disabled, so an entry that cannot be chosen looks it. A title wider than
// the menu is cut in its middle (a session's "user@host: folder" keeps both
// ends).
MenuItem {
    id: item

    property string symbol

    contentItem: Row {
        spacing: 8
        opacity: item.enabled ? 1 : 0.4

        OttavSymbol {
            id: symbolMark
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
            width: Math.min(implicitWidth, item.availableWidth - symbolMark.width - parent.spacing)
            text: item.text
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            color: OttavThemePaletteKey.text
        }
    }
}
