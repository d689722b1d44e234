import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A labelled on/off row. `checked` follows the bound value; a flip is
// reported through `toggled`. Laid out with anchors: a wrapping label inside
// a row layout would not give the row its wrapped height.
Item {
    id: row

    property string title
    property string symbol
    property bool checked
    signal toggled(bool checked)

    Layout.fillWidth: true
    implicitHeight: Math.max(label.implicitHeight, toggle.implicitHeight)

    Label {
        id: glyph
        visible: row.symbol !== ""
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: row.symbol !== "" ? implicitWidth + 8 : 0
        text: row.symbol
        color: OttavThemePaletteKey.secondaryText
        font.pixelSize: 15
    }
    Label {
        id: label
        anchors.left: glyph.right
        anchors.right: toggle.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: OttavThemePaletteKey.text
        font.pixelSize: 15
    }
    OttavSwitch {
        id: toggle
        objectName: "formSwitch"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        checked: row.checked
        onToggled: row.toggled(checked)
    }
}
