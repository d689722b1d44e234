import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One row of the snippet picker: a snippet (icon, name, detail line, command
// preview, protection mark, play mark) or a recent run (icon, the name at
// the time of the run, caption, rerun or unavailable mark). The whole row is
// one button; an unavailable run is disabled. No state.
OttavRowButtonStyle {
    id: row

    property bool isHistory
    property string symbol
    property string name
    property string detailLine
    property string preview
    property string caption
    property bool requiresConfirmation
    property bool isAvailable: true

    signal chosen()

    // The marks and the text keep clear of the focus ring, which runs just
    // inside the row's edge, and of its rounded corners.
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    enabled: isAvailable
    Accessible.name: isHistory ? qsTr("Rerun %1").arg(name) : qsTr("Run %1").arg(name)
    Accessible.description: isHistory ? caption : preview
    onClicked: chosen()

    readonly property color orange: OttavThemePaletteKey.isDark ? "#FF9F0A" : "#FF9500"

    contentItem: RowLayout {
        spacing: 12

        OttavSymbol {
            Layout.preferredWidth: 24
            name: row.symbol
            color: row.isAvailable ? OttavThemePaletteKey.accent : OttavThemePaletteKey.secondaryText
            font.pixelSize: 18
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                Layout.fillWidth: true
                text: OttavVisibleText.visible(row.name)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: OttavThemePaletteKey.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                visible: !row.isHistory && row.detailLine !== ""
                text: OttavVisibleText.visible(row.detailLine)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 11
            }
            Label {
                Layout.fillWidth: true
                visible: !row.isHistory
                text: row.preview
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 12
            }
            Label {
                Layout.fillWidth: true
                visible: row.isHistory
                text: row.caption
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 12
            }
        }
        OttavSymbol {
            visible: row.requiresConfirmation
            name: "exclamationmark.triangle.fill"
            color: row.orange
            font.pixelSize: 15
            Accessible.ignored: false
            Accessible.name: qsTr("Requires confirmation")
        }
        OttavSymbol {
            name: !row.isHistory ? "play.circle.fill"
                : row.isAvailable ? "arrow.clockwise.circle.fill" : "exclamationmark.triangle"
            color: row.isHistory && !row.isAvailable ? row.orange : OttavThemePaletteKey.accent
            font.pixelSize: 18
        }
    }
}
