import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A list row with actions behind it. A horizontal drag that starts anywhere
// on the row, on its buttons too, slides the row's face along with the
// pointer: to the right it shows the `leading` actions, to the left the
// `trailing` ones. Let go past half of them and the row stays open; a tap on
// the open face, or an action, closes it. Vertical drags stay with the list.
// A right click, or a long press of a finger, asks for the row's menu
// (`menuRequested`). While a sheet or dialog covers the row, its drags and
// presses are the sheet's: the row takes none of them. The face holds
// what is declared inside the row, laid out within the paddings (give it
// `width: parent.width`).
Item {
    id: row

    default property alias content: faceContent.data
    property alias leading: leadingActions.data
    property alias trailing: trailingActions.data
    property color faceColor: OttavThemePaletteKey.background
    property real leftPadding: 0
    property real rightPadding: 0
    property real topPadding: 0
    property real bottomPadding: 0
    // Whether a drag may open the row.
    property bool swipeEnabled: true
    // Whether the row has a menu to ask for.
    property bool menuEnabled: true
    // Whether what the face holds keeps to the part of it still in view,
    // narrowed beside the actions, instead of sliding out with it: for a
    // row that starts with a name, of one height at any width.
    property bool keepsContentInView: false

    // Where the press was, in the row.
    signal menuRequested(point position)

    // How far the face stands aside: positive shows the leading actions.
    readonly property real offset: face.x
    readonly property bool isOpen: restingOffset !== 0

    property real restingOffset: 0
    // Where the face stands while a drag moves it.
    property real draggedOffset: 0

    function close() {
        restingOffset = 0
    }
    function openLeading() {
        restingOffset = leadingActions.width
    }
    function openTrailing() {
        restingOffset = -trailingActions.width
    }

    implicitHeight: faceContent.childrenRect.height + topPadding + bottomPadding
    // Actions that can no longer be reached by a drag do not stay open
    // (the list went into edit mode, say).
    onSwipeEnabledChanged: if (!swipeEnabled) close()

    // The face slides within the row's bounds: in a card (a sheet's
    // section) it never runs past the card's edge.
    Item {
        anchors.fill: parent
        clip: true

        Row {
            id: leadingActions
            height: row.height
            visible: face.x > 0
        }
        Row {
            id: trailingActions
            anchors.right: parent.right
            height: row.height
            visible: face.x < 0
        }

        Rectangle {
            id: face
            width: row.width
            height: row.height
            color: row.faceColor
            x: swipe.active ? row.draggedOffset : row.restingOffset
            Behavior on x {
                enabled: !swipe.active
                NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
            }

            Item {
                id: faceContent
                readonly property real hidden: row.keepsContentInView ? Math.abs(face.x) : 0
                x: row.leftPadding + (face.x < 0 ? hidden : 0)
                y: row.topPadding
                width: face.width - row.leftPadding - row.rightPadding - hidden
                height: face.height - row.topPadding - row.bottomPadding
            }

            // While open, a tap on the face only closes the row.
            MouseArea {
                objectName: "swipeRowCloser"
                anchors.fill: parent
                visible: row.isOpen
                onClicked: row.close()
            }
        }
    }

    TapHandler {
        enabled: row.menuEnabled && !row.OttavModalCover.covered
        acceptedButtons: Qt.RightButton
        // A row within this one (a tmux session's) that opened its own
        // menu on this same click has the row covered by now: the click
        // was that row's, and its place reaches here unmapped.
        onTapped: eventPoint => {
            if (!row.OttavModalCover.covered)
                row.menuRequested(eventPoint.position)
        }
    }
    TapHandler {
        enabled: row.menuEnabled && !row.OttavModalCover.covered
        acceptedDevices: PointerDevice.TouchScreen
        onLongPressed: row.menuRequested(point.position)
    }

    DragHandler {
        id: swipe
        target: null
        yAxis.enabled: false
        // Over the list's own sideways drag, which only stops taps.
        grabPermissions: PointerHandler.CanTakeOverFromItems | PointerHandler.CanTakeOverFromHandlersOfSameType
                         | PointerHandler.ApprovesTakeOverByAnything
        enabled: row.swipeEnabled && leadingActions.width + trailingActions.width > 0 && !row.OttavModalCover.covered
        onTranslationChanged: row.draggedOffset = Math.max(-trailingActions.width,
                                                           Math.min(leadingActions.width,
                                                                    row.restingOffset + translation.x))
        onActiveChanged: {
            if (active) {
                row.draggedOffset = row.restingOffset
                return
            }
            // Where the face was let go decides which side stays open.
            const released = row.draggedOffset
            if (released > leadingActions.width / 2 && leadingActions.width > 0)
                row.openLeading()
            else if (released < -trailingActions.width / 2 && trailingActions.width > 0)
                row.openTrailing()
            else
                row.close()
        }
    }
}
