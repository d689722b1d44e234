import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The bar at the top of a sheet's screen: the title centred between the
// leading actions (Cancel, Back) and the trailing ones (Save, Done, +).
ToolBar {
    id: bar

    property string title
    property alias leading: leadingRow.data
    property alias trailing: trailingRow.data
    readonly property real sideWidth: Math.max(leadingRow.implicitWidth, trailingRow.implicitWidth)

    // One height whatever the actions, with room around a round button
    // (34) and a text button (40), so that neither touches the sheet's top
    // (the window's, where the sheet fills it) nor runs past its rounded
    // corners.
    implicitHeight: 52

    background: Rectangle {
        color: OttavThemePaletteKey.surface
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12

        Row {
            id: leadingRow
            Layout.preferredWidth: bar.sideWidth
            Layout.alignment: Qt.AlignVCenter
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: bar.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: OttavThemePaletteKey.primaryLabel
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Row {
            id: trailingRow
            Layout.preferredWidth: bar.sideWidth
            Layout.alignment: Qt.AlignVCenter
            layoutDirection: Qt.RightToLeft
        }
    }
}
