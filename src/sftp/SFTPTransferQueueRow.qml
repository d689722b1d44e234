import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One queued transfer: direction icon coloured by state, name, detail line,
// a failure's message, its one action and its progress.
ItemDelegate {
    id: row

    required property string transferID
    required property string direction
    required property string filename
    required property string state
    required property string detailText
    required property string failureMessage
    required property real progress
    required property bool isExportable

    signal cancelRequested()
    signal removeRequested()
    signal exportRequested()

    readonly property bool showsBar: state === "queued" || state === "preparing" || state === "running"
                                     || state === "cancelling"
    readonly property string action: isExportable ? "export"
                                    : (state === "queued" || state === "preparing" || state === "running") ? "cancel"
                                    : state === "cancelling" ? "" : "remove"

    topPadding: 4
    bottomPadding: 4
    leftPadding: 16
    rightPadding: 16
    hoverEnabled: false
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    contentItem: ColumnLayout {
        spacing: 8

        RowLayout {
            spacing: 12

            OttavSymbol {
                Layout.preferredWidth: 22
                Layout.alignment: Qt.AlignTop
                name: row.direction === "download" ? "arrow.down.doc" : "arrow.up.doc"
                font.pixelSize: 18
                color: row.state === "completed" ? "#34C759"
                     : row.state === "failed" ? OttavThemePaletteKey.red
                     : row.state === "cancelled" ? OttavThemePaletteKey.secondaryText
                     : OttavThemePaletteKey.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3

                Label {
                    Layout.fillWidth: true
                    text: row.filename
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    color: OttavThemePaletteKey.text
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "transferRowDetail"
                    Layout.fillWidth: true
                    text: row.detailText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 12
                }
                Label {
                    Layout.fillWidth: true
                    visible: row.state === "failed"
                    text: row.failureMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    color: OttavThemePaletteKey.red
                    font.pixelSize: 11
                }
            }
            OttavCapsuleButtonStyle {
                objectName: "transferRowAction"
                Layout.alignment: Qt.AlignTop
                visible: row.action !== ""
                text: row.action === "export" ? qsTr("Export")
                    : row.action === "cancel" ? qsTr("Cancel") : qsTr("Remove")
                tone: row.action === "export" ? OttavCapsuleButtonStyle.Secondary
                    : row.action === "cancel" ? OttavCapsuleButtonStyle.Destructive : OttavCapsuleButtonStyle.Neutral
                size: OttavCapsuleButtonStyle.Compact
                onClicked: row.action === "export" ? row.exportRequested()
                         : row.action === "cancel" ? row.cancelRequested() : row.removeRequested()
            }
        }
        ProgressBar {
            Layout.fillWidth: true
            visible: row.showsBar
            from: 0
            to: 1
            value: row.state === "queued" ? 0 : row.progress
            palette.dark: OttavThemePaletteKey.accent
            palette.midlight: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.2)
        }
    }
}
