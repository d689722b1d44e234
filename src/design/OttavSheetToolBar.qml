import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The bar at the top of a sheet's screen: the title centred between the
// leading actions (Cancel, Back) and the trailing ones (+, Save, Done).
// Each side's actions are listed in the order they are drawn, leading edge
// first, which is also the order Tab takes them in.
OttavTopBar {
    id: bar

    property string title
    property alias leading: leadingRow.data
    property alias trailing: trailingRow.data
    readonly property real sideWidth: Math.max(leadingRow.implicitWidth, trailingRow.implicitWidth)

    Row {
        id: leadingRow
        Layout.preferredWidth: bar.sideWidth
        Layout.alignment: Qt.AlignVCenter
        spacing: 8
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
    // Against the bar's trailing edge, however wide the leading side is.
    Item {
        Layout.preferredWidth: bar.sideWidth
        Layout.alignment: Qt.AlignVCenter
        implicitHeight: trailingRow.implicitHeight

        Row {
            id: trailingRow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
        }
    }
}
