import QtQuick
import QtQuick.Templates as T
import Ottavel

// A button that leaves its label's look alone and only answers presses: it
// shrinks about its centre and fades while held, and is drawn at 0.45
// opacity when disabled. While the keyboard is on it (reached by Tab) a
// ring in the accent goes round it, and Return or Enter presses it as Space
// does. The other Ottav button styles build on it. Set `contentItem` for a
// label of your own.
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
    // The focus ring: shown while the keyboard is on the button, unless
    // what holds the button draws the ring itself (a tab's pill); it stands
    // `focusRingOutset` outside the button's edge, clear of a fill in the
    // accent, with corners of `focusRingRadius`.
    property bool showsFocusRing: visualFocus
    property real focusRingOutset: 3
    property real focusRingRadius: 8
    // Where the keyboard goes when the button turns disabled or hides while
    // it has it (a Reset that leaves nothing to reset); without one it falls
    // back to the window, and the next Tab starts over from the top.
    property Item keyboardSuccessor: null
    // How the keyboard came, passed on with it: a ring follows a Tab.
    property int keyboardReason: Qt.OtherFocusReason
    // Qt hands the keyboard back by itself to a button that had it (turned
    // on again after a busy spell, or as a popup over it closes): one that
    // Tab had brought there shows its ring again while the keys are in use.
    onActiveFocusChanged: {
        const restored = focusReason === Qt.OtherFocusReason || focusReason === Qt.PopupFocusReason
        const hadRing = keyboardReason === Qt.TabFocusReason || keyboardReason === Qt.BacktabFocusReason
        if (activeFocus && restored && hadRing && OttavInputSource.fromKeyboard)
            focusReason = keyboardReason
        else if (activeFocus)
            keyboardReason = focusReason
        else if (!enabled && keyboardSuccessor)
            keyboardSuccessor.forceActiveFocus(keyboardReason)
    }
    // A hidden item keeps the keyboard, and the keys, with no ring. A button
    // without a successor in view that hides itself (an act that leaves
    // nothing to do again) hands it on to the next control, as Tab would;
    // one that goes with what holds it (a sheet that closes) leaves it to
    // that.
    onVisibleChanged: {
        if (visible || !activeFocus)
            return
        if (keyboardSuccessor && keyboardSuccessor.visible)
            keyboardSuccessor.forceActiveFocus(keyboardReason)
        else if (parent && parent.visible)
            nextItemInFocusChain(true)?.forceActiveFocus(keyboardReason)
    }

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

    // A handler of the press's own (Keys.onReturnPressed) takes the key
    // before this one sees it. A button that Tab never reaches (a list's
    // row, which has the keyboard only as the list's current item) leaves
    // Return to the list, whose Return may mean more than a click (open).
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        if (!(control.focusPolicy & Qt.TabFocus))
            return
        event.accepted = true
        if (event.isAutoRepeat)
            return
        if (control.checkable)
            control.toggle()
        control.clicked()
    }

    OttavFocusRing {
        objectName: "buttonFocusRing"
        visible: control.showsFocusRing
        outset: control.focusRingOutset
        radius: control.focusRingRadius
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
