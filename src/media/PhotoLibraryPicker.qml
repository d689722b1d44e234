import QtQuick
import Ottavel

// The photo and video picker: one image or video file from the Pictures
// folder. The screen that opens it reads `selectedFile` on accepted and
// types it with PhotoLibraryItem.
OttavFileDialog {
    title: qsTr("Upload Photo or Video")
    fileMode: OttavFileDialogModel.OpenFile
    nameFilters: DeviceMedia.photoPickerFilters
    folder: DeviceMedia.photoPickerFolder
}
