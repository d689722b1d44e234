import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Ottavel

// A centred alert over the whole window: a title, a message shown as plain
// text, and its buttons at the trailing end. It opens while `wanted` holds
// and closes when it no longer does; a close by Escape or a click outside
// while still wanted is the owner's to answer (onClosed).
Popup {
    id: alert

    property string title
    property string message
    // Whether the owner's state asks for this alert now.
    property bool wanted
    default property alias buttons: buttonRow.data

    parent: T.Overlay.overlay
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    width: Math.min(parent.width - 48, 420)
    padding: 20
    modal: true
    focus: true
    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()

    background: Rectangle {
        radius: 14
        color: OttavThemePaletteKey.elevatedSurface
        border.width: 1
        border.color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.2)
    }

    contentItem: Column {
        spacing: 12

        Label {
            width: parent.width
            text: alert.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Label {
            width: parent.width
            text: alert.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.text
        }
        Item {
            width: parent.width
            height: buttonRow.implicitHeight

            RowLayout {
                id: buttonRow
                anchors.right: parent.right
                spacing: 8
            }
        }
    }
}
