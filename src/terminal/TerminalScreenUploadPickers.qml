import QtQuick
import Ottavel

// Where an upload's files come from: the file picker, the photo library and
// the camera. Each hands its result to the upload and clears its own flag.
Item {
    id: pickers

    required property TerminalScreenModel screenModel
    required property bool showsPopups
    required property bool isWorkspaceActive

    component CameraSheet: SnippetSheet {
        id: cameraSheet

        property int mode
        signal finished()

        content: Component {
            CameraCaptureSheetView {
                mode: cameraSheet.mode
                onCaptured: (data, suggestedFilename) => {
                    pickers.screenModel.uploadCapturedMedia(data, suggestedFilename)
                    cameraSheet.finished()
                }
                onCancelled: cameraSheet.finished()
            }
        }
        onDismissed: finished()
    }

    OttavFileDialog {
        objectName: "attachmentImporter"
        fileMode: OttavFileDialogModel.OpenFiles
        title: qsTr("Upload Files")
        onAccepted: pickers.screenModel.handleImportedFiles(selectedFiles)
        onRejected: pickers.screenModel.showingAttachmentImporter = false

        // Closed with the screen: a pick must not come back to a session
        // that is gone.
        readonly property bool wanted: pickers.screenModel.showingAttachmentImporter && pickers.showsPopups
        onWantedChanged: wanted ? open() : close()
        Component.onDestruction: close()
    }

    PhotoLibraryPicker {
        objectName: "attachmentPhotoPicker"
        onAccepted: pickers.screenModel.handlePickedPhoto(selectedFile)
        onRejected: pickers.screenModel.showingAttachmentPhotoPicker = false

        readonly property bool wanted: pickers.screenModel.showingAttachmentPhotoPicker && pickers.showsPopups
        onWantedChanged: wanted ? open() : close()
        Component.onDestruction: close()
    }

    CameraSheet {
        objectName: "cameraPhotoSheet"
        mode: CameraCaptureSheet.Photo
        wanted: pickers.screenModel.showingAttachmentCameraPhoto && pickers.showsPopups && pickers.isWorkspaceActive
        onFinished: pickers.screenModel.showingAttachmentCameraPhoto = false
    }

    CameraSheet {
        objectName: "cameraVideoSheet"
        mode: CameraCaptureSheet.Video
        wanted: pickers.screenModel.showingAttachmentCameraVideo && pickers.showsPopups && pickers.isWorkspaceActive
        onFinished: pickers.screenModel.showingAttachmentCameraVideo = false
    }
}
