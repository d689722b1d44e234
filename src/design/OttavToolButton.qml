import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A text button of a sheet's or screen's top bar (Cancel, Save, Done): the
// title alone on the bar, with a rounded tint only while it is pressed.
// Return or Enter presses it, as Space does, when the keyboard is on it,
// and a ring in the accent shows while Tab has put the keyboard there.
ToolButton {
    id: control

    // A handler of the button's own (Keys.onReturnPressed) takes the key
    // before this one sees it.
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            control.clicked()
    }

    Rectangle {
        objectName: "buttonFocusRing"
        anchors.fill: parent
        visible: control.visualFocus
        radius: 8
        color: "transparent"
        border.width: 2
        border.color: OttavThemePaletteKey.accent
    }

    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        radius: 8
        color: control.down ? Qt.alpha(OttavThemePaletteKey.secondaryText, 0.18) : "transparent"
    }
}
