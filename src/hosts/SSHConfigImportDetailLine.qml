import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One labelled value of a parsed entry; the value can be selected and copied.
ColumnLayout {
    id: line

    property string title
    property string value

    spacing: 2

    Label {
        text: line.title
        textFormat: Text.PlainText
        color: OttavThemePaletteKey.secondaryText
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
    TextEdit {
        Layout.fillWidth: true
        text: line.value
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        color: OttavThemePaletteKey.secondaryText
        selectionColor: OttavThemePaletteKey.selection
        font.pixelSize: 12
        font.family: "monospace"
        Accessible.name: line.title + ", " + line.value
    }
}
