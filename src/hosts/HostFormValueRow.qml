import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A read-only row: a label and its value, the value shown as given.
RowLayout {
    id: row

    property string title
    property string value
    property bool monospaced: false

    Layout.fillWidth: true
    spacing: 10

    Label {
        text: row.title
        textFormat: Text.PlainText
        color: OttavThemePaletteKey.text
        font.pixelSize: 15
    }
    Label {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignRight
        text: row.value
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        color: OttavThemePaletteKey.secondaryText
        font.pixelSize: row.monospaced ? 12 : 15
        font.family: row.monospaced ? "monospace" : Qt.application.font.family
    }
}
