import QtQuick
import Ottavel

// A text button of a sheet's or screen's top bar (Cancel, Save, Done): the
// title alone on the bar, in the palette's button text (a screen may tint
// it), with a rounded tint only while it is pressed. Its keys, its focus
// ring and its fading while disabled are the press style's.
OttavPressButtonStyle {
    id: control

    pressedScale: 1
    pressedOpacity: 1
    focusRingOutset: 0
    padding: 6

    contentItem: OttavButtonLabel {
        button: control
        // The active colours: the press style fades a disabled button.
        color: control.palette.active.buttonText
    }

    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        radius: 8
        color: control.down ? Qt.alpha(OttavThemePaletteKey.secondaryText, 0.18) : "transparent"
    }
}
