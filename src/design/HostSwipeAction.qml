import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// One action behind a swiped row (OttavSwipeRow): a tinted block with its
// title.
AbstractButton {
    id: action

    property color tint

    signal triggered()

    width: 84
    height: parent ? parent.height : implicitHeight
    onClicked: triggered()

    contentItem: Label {
        text: action.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: "white"
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }
    background: Rectangle {
        color: action.down ? Qt.darker(action.tint, 1.15) : action.tint
    }
}
