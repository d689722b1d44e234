import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One labelled value of a parsed entry. A drag that starts on the value
// scrolls the preview, as anywhere else on it; a double click or a long
// press selects the whole value and copies it.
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
        id: valueText
        objectName: "importDetailValue"
        Layout.fillWidth: true
        text: line.value
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: false
        wrapMode: TextEdit.WrapAnywhere
        color: OttavThemePaletteKey.secondaryText
        selectionColor: OttavThemePaletteKey.selection
        font.pixelSize: 12
        font.family: "monospace"
        Accessible.name: line.title + ", " + line.value

        function selectAndCopy() {
            selectAll()
            copy()
        }
        TapHandler {
            onDoubleTapped: valueText.selectAndCopy()
            onLongPressed: valueText.selectAndCopy()
        }
    }
}
