import QtQuick
import QtQuick.Dialogs
import Ottavel

// The photo and video picker: one image or video file from the Pictures
// folder. The screen that opens it reads `selectedFile` on accepted and
// types it with PhotoLibraryItem.
FileDialog {
    title: qsTr("Upload Photo or Video")
    fileMode: FileDialog.OpenFile
    nameFilters: DeviceMedia.photoPickerFilters
    currentFolder: DeviceMedia.photoPickerFolder
}
