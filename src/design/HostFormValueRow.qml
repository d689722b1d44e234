import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A read-only row: a label and its value. The value may come from data (a
// host name, a file name): its control and bidirectional formatting
// characters are written out.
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
        text: OttavVisibleText.visible(row.value)
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        color: OttavThemePaletteKey.secondaryText
        font.pixelSize: row.monospaced ? 12 : 15
        font.family: row.monospaced ? "monospace" : Qt.application.font.family
    }
}
