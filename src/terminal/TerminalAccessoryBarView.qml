import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// The accessory bar as drawn: a sideways-scrolling row of keys with dividers
// between groups, then the voice button (while the screen takes voice
// requests) and the keyboard-dismiss button (where there is an on-screen
// keyboard) at the end.
Rectangle {
    id: root

    required property TerminalAccessoryBar bar
    // Whether an on-screen keyboard comes and goes here, which the last
    // button puts away.
    property bool hasOnScreenKeyboard: true

    implicitHeight: 48
    color: bar.backgroundColor

    component KeyFace: Rectangle {
        id: face

        property alias label: caption.label
        property bool armed: false
        property bool down: false

        implicitWidth: Math.max(caption.implicitWidth + 24, 36)
        implicitHeight: Math.max(caption.implicitHeight + 12, 32)
        radius: 10
        color: armed ? root.bar.armedKeyColor : root.bar.keyColor
        border.width: 1
        border.color: armed ? root.bar.armedKeyBorderColor : root.bar.keyBorderColor
        scale: down ? 0.92 : 1
        opacity: down ? 0.82 : 1

        Behavior on scale {
            NumberAnimation {
                duration: face.down ? 100 : 220
                easing.type: face.down ? Easing.OutQuad : Easing.OutBack
            }
        }
        Behavior on opacity {
            NumberAnimation { duration: face.down ? 100 : 220 }
        }

        OttavKeyCaption {
            id: caption
            label: ""
            anchors.centerIn: parent
            font.pixelSize: 14
            color: face.armed ? root.bar.armedKeyTextColor : root.bar.keyTextColor
        }
    }

    // One key of the row: repeating keys act on touch down and while held,
    // the others when released on the key. The row delays the touch down
    // until it knows the press is no drag.
    component AccessoryKey: KeyFace {
        id: key

        required property var entry

        objectName: "accessoryKey_" + entry.rawValue
        label: entry.label
        armed: entry.isControl && root.bar.ctrlArmed
        down: touch.pressed && touch.containsMouse
        Accessible.role: Accessible.Button
        Accessible.name: entry.label

        MouseArea {
            id: touch
            anchors.fill: parent
            onPressed: if (key.entry.repeats) root.bar.press(key.entry.rawValue)
            onReleased: if (key.entry.repeats) root.bar.release(key.entry.rawValue)
            onCanceled: if (key.entry.repeats) root.bar.release(key.entry.rawValue)
            onClicked: if (!key.entry.repeats) root.bar.tap(key.entry.rawValue)
            onContainsMouseChanged: {
                if (!pressed || !key.entry.repeats)
                    return
                if (containsMouse)
                    root.bar.enter(key.entry.rawValue)
                else
                    root.bar.leave(key.entry.rawValue)
            }
        }
    }

    Rectangle {
        objectName: "hairline"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1 / Screen.devicePixelRatio
        color: root.bar.hairlineColor
    }

    Flickable {
        id: keyRow
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: trailing.left; rightMargin: 6 }
        contentWidth: keys.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        // A key hears of a press once it has stayed put for 150 ms, or when
        // it ends sooner: a press that moves on at once drags the row and
        // sends nothing, although a repeating key acts as soon as it is held.
        // The row follows a drag past its ends too (and springs back), so
        // that such a drag is the row's as well.
        pressDelay: 150
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollIndicator.horizontal: ScrollIndicator {}

        // A mouse wheel or a touchpad scrolls the row sideways too.
        WheelHandler {
            target: null
            onWheel: event => {
                const delta = event.angleDelta.x !== 0 ? event.angleDelta.x : event.angleDelta.y
                const limit = Math.max(0, keyRow.contentWidth - keyRow.width)
                keyRow.contentX = Math.max(0, Math.min(limit, keyRow.contentX - delta / 2))
            }
        }

        Row {
            id: keys
            height: keyRow.height
            spacing: 7
            leftPadding: 10
            rightPadding: 6
            topPadding: 5
            bottomPadding: 5

            Repeater {
                model: root.bar.entries
                delegate: Loader {
                    required property var modelData
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    sourceComponent: modelData.divider ? divider : accessoryKey

                    Component {
                        id: divider
                        Rectangle {
                            width: 1
                            height: 24
                            color: root.bar.dividerColor
                        }
                    }
                    Component {
                        id: accessoryKey
                        AccessoryKey { entry: modelData }
                    }
                }
            }
        }
    }

    // Fades at the row's edges say that more keys lie beyond them.
    component EdgeFade: Rectangle {
        property bool atStart
        width: 18
        anchors { top: keyRow.top; bottom: keyRow.bottom }
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: atStart ? root.color : Qt.alpha(root.color, 0) }
            GradientStop { position: 1; color: atStart ? Qt.alpha(root.color, 0) : root.color }
        }
    }
    EdgeFade {
        objectName: "leadingEdgeFade"
        atStart: true
        anchors.left: keyRow.left
        visible: !keyRow.atXBeginning
    }
    EdgeFade {
        objectName: "trailingEdgeFade"
        anchors.right: keyRow.right
        visible: !keyRow.atXEnd
    }

    Row {
        id: trailing
        anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
        spacing: 7

        KeyFace {
            objectName: "accessoryVoiceButton"
            visible: root.bar.isVoiceAvailable
            label: "\u25C9"
            down: voiceTouch.pressed
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Voice Command")
            MouseArea {
                id: voiceTouch
                anchors.fill: parent
                onClicked: root.bar.requestVoice()
            }
        }
        KeyFace {
            objectName: "dismissKeyboardButton"
            visible: root.hasOnScreenKeyboard
            label: "\u2328\u2193"
            down: dismissTouch.pressed
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Hide keyboard")
            MouseArea {
                id: dismissTouch
                anchors.fill: parent
                onClicked: root.bar.dismissKeyboard()
            }
        }
    }
}
