import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A full-width text field of a form: no completion or capitalisation, as
// the fields hold addresses, names and commands.
TextField {
    Layout.fillWidth: true
    font.pixelSize: 15
    color: OttavThemePaletteKey.text
    placeholderTextColor: OttavThemePaletteKey.secondaryText
    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
    selectByMouse: true
    background: Rectangle {
        radius: 8
        color: OttavThemePaletteKey.elevatedSurface
        border.width: parent.activeFocus ? 1 : 0
        border.color: OttavThemePaletteKey.accent
    }
}
