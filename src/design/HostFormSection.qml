import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One section of a form: a header, a rounded card that stacks its rows, and
// an explanatory footer.
ColumnLayout {
    id: section

    property string header
    property string footer
    // The footer is plain text unless a section needs styled text; any data
    // in styled text must be escaped first.
    property int footerFormat: Text.PlainText
    default property alias rows: rowsColumn.data

    spacing: 6

    Label {
        visible: section.header !== ""
        Layout.fillWidth: true
        Layout.leftMargin: 16
        text: section.header
        textFormat: Text.PlainText
        color: OttavThemePaletteKey.secondaryText
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: rowsColumn.implicitHeight + 20
        radius: 12
        color: OttavThemePaletteKey.surface
        border.width: 1
        border.color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.16)

        ColumnLayout {
            id: rowsColumn
            anchors.fill: parent
            anchors.margins: 10
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 10
        }
    }

    HostFormCaption {
        visible: section.footer !== ""
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        text: section.footer
        textFormat: section.footerFormat
    }
}
