import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// The toolbar's clipboard menu: copying and pasting, the scrollback's
// export, the file browser and the uploads. Only one upload runs at a time.
OttavMenu {
    id: menu

    required property TerminalScreenModel screenModel

    // An upload entry: its symbol and title; disabled while an upload runs,
    // and without a camera when it needs one.
    component AttachmentMenuItem: OttavSymbolMenuItem {
        property bool needsCamera

        enabled: !menu.screenModel.isUploadingAttachment && (!needsCamera || DeviceMedia.cameraAvailable)
    }

    component SectionLabel: Label {
        leftPadding: 12
        topPadding: 6
        bottomPadding: 4
        color: OttavThemePaletteKey.secondaryText
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }

    objectName: "clipboardMenu"
    onAboutToShow: DeviceMedia.lookForCameras()

    SectionLabel {
        text: qsTr("Clipboard")
    }
    MenuItem {
        text: qsTr("Copy Selection")
        onTriggered: menu.screenModel.copySelection()
    }
    MenuItem {
        text: qsTr("Copy Scrollback")
        onTriggered: menu.screenModel.copyScrollback()
    }
    MenuItem {
        objectName: "exportScrollbackItem"
        text: qsTr("Export Scrollback\u2026")
        onTriggered: menu.screenModel.exportScrollback()
    }
    MenuItem {
        text: qsTr("Paste Text")
        onTriggered: menu.screenModel.pasteText()
    }

    MenuSeparator {}
    SectionLabel {
        text: qsTr("Attachments")
    }
    AttachmentMenuItem {
        objectName: "browseFilesItem"
        text: qsTr("Browse Remote Files\u2026")
        symbol: "folder"
        // Browsing uploads nothing, so it stays open during one.
        enabled: true
        onTriggered: menu.screenModel.browseFiles()
    }
    AttachmentMenuItem {
        objectName: "uploadFileItem"
        text: qsTr("Upload File\u2026")
        symbol: "doc.badge.plus"
        onTriggered: menu.screenModel.showingAttachmentImporter = true
    }
    AttachmentMenuItem {
        objectName: "uploadClipboardItem"
        text: qsTr("Upload Clipboard")
        symbol: "paperclip"
        onTriggered: menu.screenModel.uploadClipboard()
    }
    AttachmentMenuItem {
        objectName: "uploadPhotoItem"
        text: qsTr("Upload Photo or Video\u2026")
        symbol: "photo.on.rectangle"
        onTriggered: menu.screenModel.showingAttachmentPhotoPicker = true
    }
    AttachmentMenuItem {
        objectName: "takePhotoItem"
        text: qsTr("Take Photo\u2026")
        symbol: "camera"
        needsCamera: true
        onTriggered: menu.screenModel.showingAttachmentCameraPhoto = true
    }
    AttachmentMenuItem {
        objectName: "recordVideoItem"
        text: qsTr("Record Video\u2026")
        symbol: "video"
        needsCamera: true
        onTriggered: menu.screenModel.showingAttachmentCameraVideo = true
    }
}
