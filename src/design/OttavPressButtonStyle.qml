import QtQuick
import QtQuick.Templates as T
import Ottavel

// A button that leaves its label's look alone and only answers presses: it
// shrinks about its centre and fades while held, and is drawn at 0.45
// opacity when disabled. The other Ottav button styles build on it. Set
// `contentItem` for a label of your own.
T.Button {
    id: control

    // Scale and opacity while held.
    property real pressedScale: 0.96
    property real pressedOpacity: 0.82
    // The desktop's reduce-motion setting; when on, a held button keeps its
    // size (colours and opacity still change).
    property bool reduceMotion: OttavMotionPreference.reduceMotion
    // The press animation: settling time in seconds and damping (1 settles
    // without overshoot).
    property real springResponse: 0.18
    property real dampingFraction: 0.68

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 0
    spacing: 6
    icon.width: 20
    icon.height: 20

    contentItem: OttavButtonLabel {
        button: control
        color: OttavThemePaletteKey.primaryLabel
    }

    scale: control.down && !control.reduceMotion ? control.pressedScale : 1
    opacity: !control.enabled ? 0.45 : control.down ? control.pressedOpacity : 1

    // A short eased-back animation stands in for a spring: it overshoots as
    // much as a spring of this damping would (about 10% at the easing's
    // default overshoot of 1.70158).
    Behavior on scale {
        NumberAnimation {
            duration: control.springResponse * 1000
            easing.type: Easing.OutBack
            easing.overshoot: control.dampingFraction >= 1 ? 0
                : 17 * Math.exp(-control.dampingFraction * Math.PI
                                / Math.sqrt(1 - control.dampingFraction * control.dampingFraction))
        }
    }
    Behavior on opacity {
        NumberAnimation {
            duration: control.springResponse * 1000
            easing.type: Easing.OutCubic
        }
    }
}
