import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The bar at the top of a sheet's screen: the title centred between the
// leading actions (Cancel, Back) and the trailing ones (Save, Done, +).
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
    Row {
        id: trailingRow
        Layout.preferredWidth: bar.sideWidth
        Layout.alignment: Qt.AlignVCenter
        layoutDirection: Qt.RightToLeft
        spacing: 8
    }
}
