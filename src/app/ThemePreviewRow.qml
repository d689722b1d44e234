import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A theme's look at a glance: its first eight terminal colours as dots and
// whether it is a dark or a light theme. No state.
RowLayout {
    id: row

    property list<color> colors
    property bool isDark
    property color secondaryText

    Layout.fillWidth: true
    Layout.topMargin: 4
    Layout.bottomMargin: 4
    spacing: 10

    Repeater {
        model: row.colors

        Rectangle {
            required property color modelData
            objectName: "themePreviewDot"
            implicitWidth: 18
            implicitHeight: 18
            radius: 9
            color: modelData
            // A colour close to the card's own (black on a dark card, the
            // light background tone on a light one) still shows its dot.
            border.width: 1
            border.color: Qt.alpha(row.secondaryText, 0.55)
        }
    }
    Item {
        Layout.fillWidth: true
    }
    Label {
        objectName: "themePreviewCaption"
        text: row.isDark ? qsTr("Dark") : qsTr("Light")
        color: row.secondaryText
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
}
