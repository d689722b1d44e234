import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A warning inside a form: a warning sign before a caption.
Item {
    id: warning

    property string text

    Layout.fillWidth: true
    implicitHeight: caption.implicitHeight

    Label {
        id: sign
        anchors.left: parent.left
        anchors.top: parent.top
        text: "\u26A0"
        color: OttavThemePaletteKey.secondaryText
        font.pixelSize: 12
    }
    HostFormCaption {
        id: caption
        anchors.left: sign.right
        anchors.leftMargin: 6
        anchors.right: parent.right
        text: warning.text
    }
}
