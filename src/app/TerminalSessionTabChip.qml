import QtQuick
import Ottavel

// The tab of one session: its state and title select it, its own close
// button closes it without asking. Both are reached with Tab, show a ring
// while the keyboard is on them, and take Return as well as Space.
Item {
    id: chip

    required property string title
    required property string status
    required property string statusText
    // The session's connection waits on the person's answer to a question
    // (shown in the window's alerts): the badge says so, and statusText.
    required property bool isAwaitingAnswer
    required property string subtitle
    required property bool isSelected
    // The title alone, without the state's label, for a short window.
    property bool compact: false

    signal selectRequested()
    signal closeRequested()

    // Where the strip's view begins, in the coordinates of the chip's row. A
    // chip scrolled partly past it shows its close button only while the
    // start of its name is in view: a tap on a close button beside a sliver
    // of a chip closed a session the person could not tell.
    property real visibleFrom: -Infinity
    readonly property real nameStart: buttons.x + selectButton.x + selectContent.x + titleColumn.x
    readonly property bool showsName: x + nameStart >= visibleFrom

    // One of its buttons has the keyboard.
    readonly property bool hasKeyboard: selectButton.activeFocus || closeButton.activeFocus

    // The title column never grows past this width; longer titles end in an
    // ellipsis.
    readonly property real titleColumnLimit: 170

    implicitWidth: buttons.implicitWidth + 10 + 6
    implicitHeight: buttons.implicitHeight + 2 * (compact ? 4 : 8)

    TabPill {
        anchors.fill: parent
        isOn: chip.isSelected
        hasFocusRing: selectButton.visualFocus
    }

    Row {
        id: buttons

        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        OttavPressButtonStyle {
            id: selectButton
            objectName: "chipSelectButton"
            // Clicks leave the keyboard with the terminal; Tab still reaches
            // it. The ring goes round the whole chip.
            focusPolicy: Qt.TabFocus
            showsFocusRing: false
            anchors.verticalCenter: parent.verticalCenter
            pressedScale: 0.96
            pressedOpacity: 0.82
            onClicked: chip.selectRequested()

            Accessible.name: [chip.title, chip.statusText, chip.subtitle].join(", ")
            Accessible.selectable: true
            Accessible.selected: chip.isSelected

            contentItem: Row {
                id: selectContent
                spacing: 8

                StatusBadge {
                    objectName: "chipStatusBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    status: chip.status
                    isAwaitingAnswer: chip.isAwaitingAnswer
                }
                Column {
                    id: titleColumn
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 1

                    Text {
                        objectName: "chipTitle"
                        width: Math.min(implicitWidth, chip.titleColumnLimit)
                        text: OttavVisibleText.visible(chip.title)
                        textFormat: Text.PlainText
                        // A shell's title is "user@host: folder": both ends tell.
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        color: OttavThemePaletteKey.primaryLabel
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Text {
                        visible: !chip.compact
                        width: Math.min(implicitWidth, chip.titleColumnLimit)
                        text: chip.statusText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: OttavThemePaletteKey.secondaryText
                        font.pixelSize: 11
                        font.weight: Font.Medium
                    }
                }
            }
        }

        OttavPressButtonStyle {
            id: closeButton
            objectName: "chipCloseButton"
            focusPolicy: Qt.TabFocus
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 24
            implicitHeight: 24
            pressedScale: 0.96
            pressedOpacity: 0.82
            opacity: !chip.showsName ? 0 : down ? pressedOpacity : 1
            // Inside the chip, where the strip's clip never cuts it.
            focusRingOutset: 0
            focusRingRadius: width / 2
            onClicked: chip.closeRequested()
            Accessible.name: qsTr("Close %1").arg(chip.title)

            contentItem: OttavSymbol {
                name: "xmark"
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 12
                font.bold: true
            }

            // Hidden, it takes no press; Tab still reaches it, which brings
            // the whole chip into view.
            MouseArea {
                anchors.fill: parent
                enabled: !chip.showsName
            }
        }
    }
}
