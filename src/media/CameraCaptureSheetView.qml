import QtQuick
import QtQuick.Controls.Basic
import QtMultimedia
import Ottavel

// The camera sheet: the live picture with Cancel and the shutter, or a note
// why there is none. Emits exactly one of captured or cancelled.
Rectangle {
    id: root

    property alias mode: sheet.mode
    readonly property CameraCaptureSheet sheet: sheet

    signal captured(var data, string suggestedFilename)
    signal cancelled()

    color: "black"

    CameraCaptureSheet {
        id: sheet
        videoOutput: preview
        onCapturedData: (data, suggestedFilename) => root.captured(data, suggestedFilename)
        onCancelled: root.cancelled()
    }

    VideoOutput {
        id: preview
        anchors.fill: parent
        visible: sheet.cameraAvailable
    }

    Label {
        objectName: "noCameraLabel"
        anchors.centerIn: parent
        visible: sheet.unavailableReason !== ""
        text: sheet.unavailableReason
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 17
    }

    Row {
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 24 }
        spacing: 24

        Button {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            onClicked: sheet.cancel()
        }
        Button {
            objectName: "shutterButton"
            enabled: sheet.cameraAvailable
            text: sheet.mode === CameraCaptureSheet.Photo ? qsTr("Take Photo")
                : sheet.recording ? qsTr("Stop") : qsTr("Record")
            onClicked: sheet.shutter()
        }
    }

    Component.onCompleted: sheet.start()
}
