import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The bar at the top of a screen or a sheet: its controls in one row, kept
// off the window's edges. One height whatever the controls, with room
// around a round button (34) and a text button (40), so that neither
// touches the top (the window's, where a sheet fills it) nor runs past a
// sheet's rounded corners.
ToolBar {
    // The controls, laid out in a row.
    default property alias content: row.data

    implicitHeight: 52

    background: Rectangle {
        color: OttavThemePaletteKey.surface
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
    }
}
