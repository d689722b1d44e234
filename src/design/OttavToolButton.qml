import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A text button of a sheet's or screen's top bar (Cancel, Save, Done): the
// title alone on the bar, with a rounded tint only while it is pressed.
ToolButton {
    id: control

    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        radius: 8
        color: control.down ? Qt.alpha(OttavThemePaletteKey.secondaryText, 0.18) : "transparent"
    }
}
