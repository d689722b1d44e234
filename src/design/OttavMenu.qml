import QtQuick
import QtQuick.Controls.Basic

// A menu that keeps every press inside it. A disabled entry takes no press,
// and neither does the menu's padding: without the area behind its entries
// the press went through to what lies under the menu (a file row, which
// opened).
Menu {
    id: menu

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 40
        color: menu.palette.window
        border.color: menu.palette.dark

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
    }
}
