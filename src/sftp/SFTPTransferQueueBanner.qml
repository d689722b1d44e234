import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The queue's card on the browser screen: the transfer in progress (or the
// queue summed up), its progress, Cancel for it and Queue for the sheet.
Control {
    id: banner

    required property SFTPBrowserScreenModel screenModel
    readonly property SFTPBrowserModel model: screenModel.model
    readonly property string activeState: screenModel.activeTransferState
    readonly property bool inFlight: activeState === "preparing" || activeState === "running"
                                     || activeState === "cancelling"
    readonly property bool cancellable: activeState === "queued" || activeState === "preparing"
                                        || activeState === "running"

    signal openQueue()

    padding: 12

    background: Item {
        OttavShadow {
            anchors.fill: parent
            cornerRadius: 14
            color: Qt.alpha("black", OttavThemePaletteKey.isDark ? 0.28 : 0.12)
            blur: 8
            offsetY: 3
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: OttavThemePaletteKey.surface
            border.width: 1
            border.color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.2)
        }
    }

    contentItem: ColumnLayout {
        spacing: 9

        RowLayout {
            spacing: 10

            BusyIndicator {
                visible: banner.inFlight
                running: visible
                implicitWidth: 20
                implicitHeight: 20
                padding: 0
            }
            OttavSymbol {
                objectName: "queueBannerSymbol"
                visible: !banner.inFlight
                name: banner.screenModel.queueHasOnlyFailures ? "exclamationmark.triangle.fill" : "tray.full"
                color: banner.screenModel.queueHasOnlyFailures ? OttavThemePaletteKey.red : OttavThemePaletteKey.accent
                font.pixelSize: 18
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Label {
                    objectName: "queueBannerTitle"
                    Layout.fillWidth: true
                    text: banner.screenModel.queueBannerTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    color: OttavThemePaletteKey.text
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "queueBannerSubtitle"
                    Layout.fillWidth: true
                    text: banner.screenModel.queueBannerSubtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 12
                }
            }
            OttavCapsuleButtonStyle {
                objectName: "queueBannerCancel"
                visible: banner.cancellable
                enabled: !banner.model.transferCancellationRequested
                text: banner.model.transferCancellationRequested ? qsTr("Cancelling\u2026") : qsTr("Cancel")
                tone: OttavCapsuleButtonStyle.Destructive
                size: OttavCapsuleButtonStyle.Compact
                onClicked: banner.model.cancelActiveTransfer()
            }
            OttavCapsuleButtonStyle {
                objectName: "queueBannerOpen"
                text: qsTr("Queue")
                tone: OttavCapsuleButtonStyle.Neutral
                size: OttavCapsuleButtonStyle.Compact
                onClicked: banner.openQueue()
            }
        }
        ProgressBar {
            objectName: "queueBannerProgress"
            Layout.fillWidth: true
            visible: banner.inFlight
            from: 0
            to: 1
            value: banner.screenModel.activeTransferProgress
            indeterminate: banner.screenModel.activeTransferIsPastAnnouncedSize
            palette.dark: OttavThemePaletteKey.accent
            palette.midlight: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.2)
        }
    }
}
