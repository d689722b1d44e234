import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A labelled on/off row. `checked` follows the bound value; a flip is
// reported through `toggled`.
RowLayout {
    id: row

    property string title
    property string symbol
    property bool checked
    signal toggled(bool checked)

    Layout.fillWidth: true
    spacing: 10

    Label {
        visible: row.symbol !== ""
        text: row.symbol
        color: OttavThemePaletteKey.secondaryText
        font.pixelSize: 15
    }
    Label {
        Layout.fillWidth: true
        text: row.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: OttavThemePaletteKey.text
        font.pixelSize: 15
    }
    Switch {
        objectName: "formSwitch"
        checked: row.checked
        onToggled: row.toggled(checked)
    }
}
