import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A warning inside a form: a warning sign before a caption.
RowLayout {
    id: warning

    property string text

    Layout.fillWidth: true
    spacing: 6

    Label {
        Layout.alignment: Qt.AlignTop
        text: "\u26A0"
        color: OttavThemePaletteKey.secondaryText
        font.pixelSize: 12
    }
    HostFormCaption {
        text: warning.text
    }
}
