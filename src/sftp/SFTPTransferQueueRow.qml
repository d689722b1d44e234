import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One queued transfer: direction icon coloured by state, name, detail line,
// a failure's message, its one action and its progress.
ItemDelegate {
    id: row

    // The queue's row: transferID, direction, filename, state, detailText,
    // failureMessage, progress, isPastAnnouncedSize, isExportable.
    required property var model
    readonly property var transferID: model.transferID
    readonly property string direction: model.direction
    readonly property string filename: model.filename
    readonly property string transferState: model.state
    readonly property string detailText: model.detailText
    readonly property string failureMessage: model.failureMessage
    readonly property real progress: model.progress
    readonly property bool isPastAnnouncedSize: model.isPastAnnouncedSize
    readonly property bool isExportable: model.isExportable

    signal cancelRequested()
    signal removeRequested()
    signal exportRequested()

    readonly property bool showsBar: transferState === "queued" || transferState === "preparing"
                                     || transferState === "running" || transferState === "cancelling"
    readonly property string buttonKind: isExportable ? "export"
                                    : (transferState === "queued" || transferState === "preparing"
                                       || transferState === "running") ? "cancel"
                                    : transferState === "cancelling" ? "" : "remove"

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
                color: row.transferState === "completed" ? "#34C759"
                     : row.transferState === "failed" ? OttavThemePaletteKey.red
                     : row.transferState === "cancelled" ? OttavThemePaletteKey.secondaryText
                     : OttavThemePaletteKey.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3

                Label {
                    Layout.fillWidth: true
                    text: OttavVisibleText.name(row.filename)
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
                    visible: row.transferState === "failed"
                    text: row.failureMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    // Room for what failed and why, at phone width too.
                    maximumLineCount: 6
                    elide: Text.ElideRight
                    color: OttavThemePaletteKey.red
                    font.pixelSize: 11
                }
            }
            OttavCapsuleButtonStyle {
                objectName: "transferRowAction"
                Layout.alignment: Qt.AlignTop
                visible: row.buttonKind !== ""
                text: row.buttonKind === "export" ? qsTr("Export")
                    : row.buttonKind === "cancel" ? qsTr("Cancel") : qsTr("Remove")
                tone: row.buttonKind === "export" ? OttavCapsuleButtonStyle.Secondary
                    : row.buttonKind === "cancel" ? OttavCapsuleButtonStyle.Destructive : OttavCapsuleButtonStyle.Neutral
                size: OttavCapsuleButtonStyle.Compact
                onClicked: row.buttonKind === "export" ? row.exportRequested()
                         : row.buttonKind === "cancel" ? row.cancelRequested() : row.removeRequested()
            }
        }
        ProgressBar {
            objectName: "transferRowProgress"
            Layout.fillWidth: true
            visible: row.showsBar
            from: 0
            to: 1
            value: row.transferState === "queued" ? 0 : row.progress
            indeterminate: row.isPastAnnouncedSize
            palette.dark: OttavThemePaletteKey.accent
            palette.midlight: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.2)
        }
    }
}
