import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// Every queued transfer with its action; finished downloads are exported
// from here to a file the person picks.
Page {
    id: sheet

    required property SFTPBrowserScreenModel screenModel
    readonly property SFTPBrowserModel model: screenModel.model
    // The item handed to the exporter.
    property var exportingTransferID

    signal finished()

    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    // Done at the end, where every sheet has it.
    header: OttavSheetToolBar {
        title: qsTr("Transfers")
        leading: OttavToolButton {
            objectName: "clearFinishedButton"
            text: qsTr("Clear Finished")
            enabled: sheet.model !== null && sheet.model.transferQueue.finishedTransferCount > 0
            keyboardSuccessor: doneButton
            onClicked: sheet.model.clearFinishedTransfers()
        }
        trailing: OttavToolButton {
            id: doneButton
            objectName: "transfersDoneButton"
            text: qsTr("Done")
            onClicked: sheet.finished()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Label {
            objectName: "exportErrorLabel"
            Layout.fillWidth: true
            Layout.margins: 12
            visible: text !== ""
            text: sheet.screenModel.exportErrorMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.red
            font.pixelSize: 12
        }
        Label {
            objectName: "exportDoneLabel"
            Layout.fillWidth: true
            Layout.margins: 12
            visible: text !== ""
            text: sheet.screenModel.exportDoneMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 12
        }

        OttavListView {
            objectName: "transferList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: count > 0
            // The first row clear of the toolbar, the last of the edge.
            topMargin: 8
            bottomMargin: 8
            // Tab reaches each row's button, with its ring; the list itself,
            // which shows none, is no stop.
            activeFocusOnTab: false
            model: sheet.model ? sheet.model.transferQueue : null
            delegate: SFTPTransferQueueRow {
                width: ListView.view.width
                onCancelRequested: sheet.model.cancelTransfer(transferID)
                onRemoveRequested: sheet.model.removeTransfer(transferID)
                onExportRequested: {
                    sheet.exportingTransferID = transferID
                    exporterLoader.active = true
                    const exporter = exporterLoader.item
                    exporter.fileName = sheet.screenModel.exportFileName(transferID)
                    exporter.open()
                }
            }
        }

        ColumnLayout {
            objectName: "noTransfers"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: sheet.screenModel.transferCount === 0
            spacing: 8

            Item { Layout.fillHeight: true }
            OttavSymbol {
                Layout.alignment: Qt.AlignHCenter
                name: "tray"
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 40
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("No Transfers")
                color: OttavThemePaletteKey.text
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Uploads and downloads you queue from the file browser will appear here.")
                wrapMode: Text.Wrap
                color: OttavThemePaletteKey.secondaryText
            }
            Item { Layout.fillHeight: true }
        }
    }

    // Cancelling keeps the download in the queue, to export it later. The
    // dialog is made at the first export: made with the sheet, it took about
    // half of the time that the sheet takes to open, in the turn of the tap
    // that opens it.
    Loader {
        id: exporterLoader
        active: false
        sourceComponent: OttavFileDialog {
            objectName: "transferExporter"
            fileMode: OttavFileDialogModel.SaveFile
            title: qsTr("Export")
            folder: sheet.screenModel.exportFolder
            onAccepted: {
                sheet.screenModel.exportTo(sheet.exportingTransferID, selectedFile)
                sheet.exportingTransferID = undefined
            }
            onRejected: sheet.exportingTransferID = undefined
        }
    }
}
