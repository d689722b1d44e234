import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The file browser of one saved host: the path bar, the shown folder's
// rows, one status banner at the bottom, the actions menu, and the sheets
// and alerts that go with them. Showing it connects; when it goes, its
// model disconnects, cancelling transfers and deleting downloaded files.
Page {
    id: screen
    objectName: "sftpBrowserScreen"

    // A Host, its saved jump host (or nothing), and the folder to list
    // first (empty for the home folder).
    required property var host
    property var jumpHost: null
    property string initialPath
    readonly property SFTPBrowserScreenModel screenModel: browserModel
    readonly property SFTPBrowserModel model: screenModel.model
    readonly property bool connected: model !== null && model.isConnected

    // The presenter closes the sheet.
    signal finished()
    // A close that asked about the editor's unsaved edits was answered with
    // Cancel: the browser and the edits stay.
    signal closeCancelled()

    // The text editor holds edits that were not saved.
    readonly property bool hasUnsavedEdits: screenModel.hasEditorFile && textEditorSheet.screen !== null
                                            && textEditorSheet.screen.edited

    // Finishes at once, or, while the editor holds unsaved edits, once the
    // person has chosen to discard them (the editor asks, `reason` first).
    // Cancel keeps the browser and the edits, and says closeCancelled.
    function requestClose(reason) {
        if (!hasUnsavedEdits) {
            finished()
            return
        }
        finishesWithEditor = true
        textEditorSheet.screen.requestClose(reason)
    }
    // For a presenter that is going away whatever the answer (a session
    // whose shell ended): as requestClose, but after Cancel the browser
    // still finishes once the editor closes, its edits saved or discarded.
    function closeAfterEditor(reason) {
        waitsForEditor = true
        requestClose(reason)
    }
    property bool finishesWithEditor: false
    property bool waitsForEditor: false

    // The one status banner at the bottom, by priority.
    readonly property string bannerKind: {
        if (!model)
            return ""
        if (screenModel.transferCount > 0)
            return "queue"
        if (model.uploadProgress !== undefined)
            return "upload"
        if (model.downloadProgress !== undefined)
            return "download"
        if (model.operationMessage !== "")
            return "operation"
        return ""
    }
    // A failure while connected shows at once, above whatever status
    // banner there is: a queue never hides it.
    readonly property bool showsErrorBanner: model !== null && model.errorMessage !== "" && model.isConnected

    property bool showingNewFolder: false
    property bool showingCameraPhoto: false
    property bool showingCameraVideo: false

    title: qsTr("Files")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    SFTPBrowserScreenModel {
        id: browserModel
        host: screen.host
        jumpHost: screen.jumpHost
        initialPath: screen.initialPath
    }
    Component.onCompleted: browserModel.start()

    // Done at the end, where every sheet has it.
    header: OttavSheetToolBar {
        title: screen.title
        trailing: [
            OttavIconButtonStyle {
                objectName: "browserActionsButton"
                anchors.verticalCenter: parent.verticalCenter
                tone: OttavIconButtonStyle.Accent
                size: 34
                text: "\u22EF"
                Accessible.name: qsTr("File Actions")
                enabled: screen.connected && !screen.model.isBusy
                // Its trailing edge under the button's, so it opens inside the sheet.
                onClicked: actionsMenu.popup(this, width - actionsMenu.width, height)
            },
            OttavToolButton {
                objectName: "browserDoneButton"
                text: qsTr("Done")
                onClicked: screen.requestClose("")
            }
        ]
    }

    // Kept apart from its button, which is disabled while the browser is
    // busy: an entry that makes it busy (Refresh) must not disable the menu
    // under the click that chose it, or the click goes on to the row below.
    OttavMenu {
        id: actionsMenu
        objectName: "browserActionsMenu"
        onAboutToShow: DeviceMedia.lookForCameras()
        OttavSymbolMenuItem {
            objectName: "uploadFileItem"
            symbol: "doc.badge.plus"
            text: qsTr("Upload File\u2026")
            onTriggered: importer.open()
        }
        OttavSymbolMenuItem {
            objectName: "uploadPhotoItem"
            symbol: "photo.on.rectangle"
            text: qsTr("Upload Photo or Video\u2026")
            onTriggered: photoPicker.open()
        }
        OttavSymbolMenuItem {
            objectName: "takePhotoItem"
            symbol: "camera"
            text: qsTr("Take Photo\u2026")
            enabled: DeviceMedia.cameraAvailable
            onTriggered: screen.showingCameraPhoto = true
        }
        OttavSymbolMenuItem {
            objectName: "recordVideoItem"
            symbol: "video"
            text: qsTr("Record Video\u2026")
            enabled: DeviceMedia.cameraAvailable
            onTriggered: screen.showingCameraVideo = true
        }
        OttavSymbolMenuItem {
            objectName: "newFolderItem"
            symbol: "folder.badge.plus"
            text: qsTr("New Folder")
            onTriggered: {
                newFolderField.text = ""
                screen.showingNewFolder = true
            }
        }
        OttavSymbolMenuItem {
            objectName: "refreshItem"
            symbol: "arrow.clockwise"
            text: qsTr("Refresh")
            onTriggered: screenModel.refresh()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SFTPPathBar {
            objectName: "pathBar"
            Layout.fillWidth: true
            visible: screen.connected
            screenModel: screen.screenModel
        }

        // Connected: the shown folder.
        OttavListView {
            id: list
            objectName: "fileList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: screen.connected
            model: screenModel.files
            // Rows are made as they come into view, and only then. A row
            // made ahead of the view is made over several turns, and when
            // its row went meanwhile (another folder, a refresh without
            // it) the list kept asking for it by its number: it cancelled
            // it by that number among the rows that came instead
            // ("DelegateModel::cancel: index out range 55 8").
            cacheBuffer: 0

            // A listing of the same folder changes the rows in place; the
            // row a rename, a new folder or a save acted on is brought into
            // view where it is not.
            Connections {
                target: screenModel
                function onRowActedOn(row) { list.positionViewAtIndex(row, ListView.Contain) }
            }
            // Another folder starts at its first row.
            Connections {
                target: screen.model
                function onCurrentPathChanged() { list.currentIndex = list.count > 0 ? 0 : -1 }
            }

            // The list is one stop of Tab, as the host list is: the arrows
            // move between the rows, with a ring round the current one (or
            // round "Empty folder"); Return, Enter or Space opens it, the
            // menu key or Shift+F10 opens its menu and Backspace the
            // enclosing folder. The keyboard stays on the list while another
            // folder is listed into it.
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Backspace) {
                    const crumbs = screen.model.breadcrumbs
                    if (!event.isAutoRepeat && crumbs.length > 1)
                        screenModel.openCrumb(crumbs.length - 2)
                    event.accepted = true
                    return
                }
                if (!currentItem)
                    return
                switch (event.key) {
                case Qt.Key_Return:
                case Qt.Key_Enter:
                case Qt.Key_Space:
                    // A row does not open while the browser is busy.
                    if (!event.isAutoRepeat && !screen.model.isBusy)
                        screenModel.open(currentIndex)
                    break
                case Qt.Key_Menu:
                    currentItem.openMenu()
                    break
                case Qt.Key_F10:
                    if (event.modifiers !== Qt.ShiftModifier)
                        return
                    currentItem.openMenu()
                    break
                default:
                    return
                }
                event.accepted = true
            }

            // Dragging the list down past its top lists the folder again.
            readonly property bool pulledPastTop: contentY < originY - 70
            property bool refreshArmed: false
            onPulledPastTopChanged: if (pulledPastTop && dragging) refreshArmed = true
            onDraggingChanged: if (!dragging && refreshArmed) {
                refreshArmed = false
                screenModel.refresh()
            }

            header: Item {
                width: list.width
                height: emptyLabel.visible ? emptyLabel.implicitHeight : 0

                Label {
                    id: emptyLabel
                    objectName: "emptyFolderLabel"
                    visible: list.count === 0 && screen.model !== null && !screen.model.isLoading
                    padding: 16
                    text: qsTr("Empty folder")
                    color: OttavThemePaletteKey.secondaryText

                    OttavFocusRing {
                        objectName: "emptyFolderFocusRing"
                        visible: list.activeFocus && OttavInputSource.fromKeyboard
                        outset: -4
                        radius: 12
                    }
                }
            }

            delegate: OttavSwipeRow {
                id: entry
                objectName: "fileEntry"

                required property int index
                required property string name
                required property string detailText
                required property string symbol
                required property bool isDirectory

                width: list.width
                leftPadding: 8
                // Clear of the list's scroll bar (12 wide under the pointer),
                // which covered the folders' chevrons.
                rightPadding: 20
                topPadding: 2
                bottomPadding: 2
                faceColor: OttavThemePaletteKey.background
                keepsContentInView: true

                function openMenu() {
                    rowMenu.popup(fileRow, 0, fileRow.height)
                }

                OttavFileRow {
                    id: fileRow
                    width: parent.width
                    objectName: "fileRow"
                    name: entry.name
                    detailText: entry.detailText
                    symbol: entry.symbol
                    isDirectory: entry.isDirectory
                    isPicked: false
                    enabled: !screen.model.isBusy
                    // The list takes the keyboard, not each row.
                    focusPolicy: Qt.NoFocus
                    onClicked: {
                        list.currentIndex = entry.index
                        screenModel.open(entry.index)
                    }
                    onMenuRequested: entry.openMenu()

                    OttavFocusRing {
                        objectName: "fileFocusRing"
                        visible: list.activeFocus && entry.ListView.isCurrentItem
                        outset: 0
                        radius: 12
                    }
                }

                trailing: Row {
                    height: parent.height
                    HostSwipeAction {
                        objectName: "swipeRename"
                        text: qsTr("Rename")
                        tint: "#0A84FF"
                        onTriggered: {
                            entry.close()
                            screenModel.beginRename(entry.index)
                        }
                    }
                    HostSwipeAction {
                        objectName: "swipeDelete"
                        text: qsTr("Delete")
                        tint: OttavThemePaletteKey.red
                        onTriggered: {
                            entry.close()
                            screenModel.beginDelete(entry.index)
                        }
                    }
                }

                onMenuRequested: rowMenu.popup()

                OttavMenu {
                    id: rowMenu
                    objectName: "fileRowMenu"
                    MenuItem {
                        objectName: "queueDownloadItem"
                        visible: !entry.isDirectory
                        // Not from `visible`, which is false until the menu
                        // shows: the menu would open too short for its rows.
                        height: entry.isDirectory ? 0 : implicitHeight
                        // Disabled while hidden: the menu's arrows skip
                        // disabled entries, not hidden ones.
                        enabled: !entry.isDirectory
                        text: qsTr("Queue Download")
                        onTriggered: screenModel.queueDownload(entry.index)
                    }
                    MenuItem {
                        objectName: "editTextItem"
                        visible: !entry.isDirectory
                        height: entry.isDirectory ? 0 : implicitHeight
                        enabled: !entry.isDirectory
                        text: qsTr("Edit Text")
                        onTriggered: screenModel.editText(entry.index)
                    }
                    MenuItem {
                        objectName: "renameItem"
                        text: qsTr("Rename")
                        onTriggered: screenModel.beginRename(entry.index)
                    }
                    MenuItem {
                        objectName: "deleteItem"
                        text: qsTr("Delete")
                        onTriggered: screenModel.beginDelete(entry.index)
                    }
                }
            }
        }

        // Not connected, with an error: why, and Retry. A column, not a
        // column layout, so the message's height follows its wrapping and
        // Retry always sits below its last line.
        Item {
            objectName: "cantConnect"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !screen.connected && screen.model !== null && screen.model.errorMessage !== ""

            Column {
                id: cantConnect
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                spacing: 10

                OttavSymbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "exclamationmark.triangle"
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 40
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Can't Connect")
                    color: OttavThemePaletteKey.text
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
                Label {
                    objectName: "cantConnectMessage"
                    x: 24
                    width: cantConnect.width - 48
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.model ? screen.model.errorMessage : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: OttavThemePaletteKey.secondaryText
                }
                OttavCapsuleButtonStyle {
                    objectName: "retryButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Retry")
                    tone: OttavCapsuleButtonStyle.Secondary
                    onClicked: screenModel.retry()
                }
            }
        }

        // Connecting, or not started yet.
        ColumnLayout {
            objectName: "connecting"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !screen.connected && !(screen.model !== null && screen.model.errorMessage !== "")
            spacing: 0

            ProgressBar {
                Layout.fillWidth: true
                indeterminate: true
                palette.dark: OttavThemePaletteKey.accent
            }
            Item { Layout.fillHeight: true }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: screen.model !== null && screen.model.isLoading ? qsTr("Connecting\u2026")
                                                                    : qsTr("Preparing connection\u2026")
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 14
            }
            Item { Layout.fillHeight: true }
        }

        // The connection ended while the folder shows (noticed at once,
        // also while idle): why, and Reconnect. The rows and the queue stay.
        SFTPErrorBanner {
            objectName: "connectionLostBanner"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 8
            visible: screen.connected && screen.model.connectionLostMessage !== ""
            message: screen.model ? screen.model.connectionLostMessage : ""
            actionTitle: screen.model && screen.model.isReconnecting ? qsTr("Reconnecting\u2026") : qsTr("Reconnect")
            messageObjectName: "connectionLostMessage"
            // Pressed again while it reconnects, it does nothing; it stays
            // enabled, so the keyboard stays on it.
            actionObjectName: "reconnectButton"
            onActionTriggered: screenModel.reconnect()
        }
        SFTPErrorBanner {
            objectName: "errorBanner"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 8
            visible: screen.showsErrorBanner
            message: screen.model ? screen.model.errorMessage : ""
            onActionTriggered: screen.model.errorMessage = ""
        }

        // The one status banner.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: bannerLoader.item ? bannerLoader.item.implicitHeight + 8 : 0
            visible: screen.bannerKind !== ""

            // Made over several turns: the Download tap that brings the
            // transfers banner also opens the Transfers sheet over it.
            Loader {
                id: bannerLoader
                asynchronous: true
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                sourceComponent: {
                    switch (screen.bannerKind) {
                    case "queue": return queueBanner
                    case "upload": return uploadBanner
                    case "download": return downloadBanner
                    case "operation": return operationBanner
                    }
                    return null
                }
            }
        }
    }

    Component {
        id: queueBanner
        SFTPTransferQueueBanner {
            objectName: "queueBanner"
            screenModel: screen.screenModel
            onOpenQueue: screenModel.showingTransferQueue = true
        }
    }
    Component {
        id: uploadBanner
        OttavLoadingBanner {
            objectName: "uploadBanner"
            title: screen.model.transferCancellationRequested ? qsTr("Cancelling upload\u2026") : qsTr("Uploading\u2026")
            detail: qsTr("Sending file to ") + OttavVisibleText.isolated(screen.model.currentPath)
            systemImage: "hourglass"
            progress: screen.model.uploadProgress
            actionTitle: qsTr("Cancel")
            actionTone: OttavCapsuleButtonStyle.Destructive
            action: () => screen.model.cancelActiveTransfer()
        }
    }
    Component {
        id: downloadBanner
        OttavLoadingBanner {
            objectName: "downloadBanner"
            title: screen.model.transferCancellationRequested ? qsTr("Cancelling download\u2026")
                                                              : qsTr("Downloading\u2026")
            detail: qsTr("Preparing the selected file.")
            systemImage: "hourglass"
            progress: screen.model.downloadProgress
            actionTitle: qsTr("Cancel")
            actionTone: OttavCapsuleButtonStyle.Destructive
            action: () => screen.model.cancelActiveTransfer()
        }
    }
    Component {
        id: operationBanner
        OttavLoadingBanner {
            objectName: "operationBanner"
            title: screen.model.operationMessage
            detail: qsTr("Updating the remote folder.")
            systemImage: "hourglass"
        }
    }

    // Pickers.
    OttavFileDialog {
        id: importer
        objectName: "fileImporter"
        fileMode: OttavFileDialogModel.OpenFiles
        title: qsTr("Upload File")
        onAccepted: screenModel.importPickedFiles(selectedFiles)
    }
    PhotoLibraryPicker {
        id: photoPicker
        objectName: "photoPicker"
        onAccepted: screenModel.uploadPhoto(selectedFile)
    }
    SnippetSheet {
        objectName: "cameraPhotoSheet"
        wanted: screen.showingCameraPhoto
        onDismissed: screen.showingCameraPhoto = false
        content: Component {
            CameraCaptureSheetView {
                mode: CameraCaptureSheet.Photo
                onCaptured: (data, name) => {
                    screen.showingCameraPhoto = false
                    screenModel.uploadCapture(data, name)
                }
                onCancelled: screen.showingCameraPhoto = false
            }
        }
    }
    SnippetSheet {
        objectName: "cameraVideoSheet"
        wanted: screen.showingCameraVideo
        onDismissed: screen.showingCameraVideo = false
        content: Component {
            CameraCaptureSheetView {
                mode: CameraCaptureSheet.Video
                onCaptured: (data, name) => {
                    screen.showingCameraVideo = false
                    screenModel.uploadCapture(data, name)
                }
                onCancelled: screen.showingCameraVideo = false
            }
        }
    }

    // Sheets.
    SnippetSheet {
        id: textEditorSheet
        objectName: "textEditorSheet"
        wanted: screenModel.hasEditorFile
        onDismissed: screenModel.closeEditor()
        onWantedChanged: if (!wanted && screen.finishesWithEditor) screen.finished()
        content: Component {
            SFTPTextEditor {
                screenModel: screen.screenModel
                onFinished: screenModel.closeEditor()
                onKeptEditing: {
                    if (!screen.finishesWithEditor)
                        return
                    screen.finishesWithEditor = screen.waitsForEditor
                    screen.closeCancelled()
                }
            }
        }
    }
    SnippetSheet {
        objectName: "transferQueueSheet"
        // Opened by a Download tap while the download starts.
        asynchronous: true
        wanted: screenModel.showingTransferQueue
        onDismissed: screenModel.showingTransferQueue = false
        content: Component {
            SFTPTransferQueueSheet {
                screenModel: screen.screenModel
                onFinished: screenModel.showingTransferQueue = false
            }
        }
    }

    // Alerts.
    OttavAlert {
        objectName: "newFolderAlert"
        title: qsTr("New Folder")
        wanted: screen.showingNewFolder
        onClosed: screen.showingNewFolder = false
        defaultItem: newFolderField
        accessory: OttavOneLineTextField {
            id: newFolderField
            objectName: "newFolderField"
            width: parent.width
            placeholderText: qsTr("Folder name")
            onAccepted: if (createButton.enabled) createButton.clicked()
        }

        OttavCapsuleButtonStyle {
            id: createButton
            objectName: "createFolderButton"
            text: qsTr("Create")
            tone: OttavCapsuleButtonStyle.Secondary
            enabled: screenModel.isAcceptableName(newFolderField.text)
            onClicked: {
                const name = newFolderField.text
                newFolderField.text = ""
                screen.showingNewFolder = false
                screenModel.createFolder(name)
            }
        }
        OttavCapsuleButtonStyle {
            text: qsTr("Cancel")
            tone: OttavCapsuleButtonStyle.Neutral
            onClicked: {
                newFolderField.text = ""
                screen.showingNewFolder = false
            }
        }
    }

    OttavAlert {
        objectName: "renameAlert"
        title: qsTr("Rename")
        wanted: screenModel.hasRenameTarget
        onAboutToShow: {
            renameField.text = screenModel.renameText
            renameField.selectAll()
        }
        onClosed: screenModel.cancelRename()
        defaultItem: renameField
        accessory: OttavOneLineTextField {
            id: renameField
            objectName: "renameField"
            width: parent.width
            placeholderText: qsTr("Name")
            onAccepted: if (renameButton.enabled) renameButton.clicked()
        }

        OttavCapsuleButtonStyle {
            id: renameButton
            objectName: "renameButton"
            text: qsTr("Rename")
            tone: OttavCapsuleButtonStyle.Secondary
            enabled: screenModel.isAcceptableName(renameField.text)
            onClicked: {
                screenModel.renameText = renameField.text
                screenModel.confirmRename()
            }
        }
        OttavCapsuleButtonStyle {
            text: qsTr("Cancel")
            tone: OttavCapsuleButtonStyle.Neutral
            onClicked: screenModel.cancelRename()
        }
    }

    OttavAlert {
        objectName: "deleteAlert"
        title: qsTr("Delete")
        message: screenModel.deleteMessage
        wanted: screenModel.hasDeleteTarget
        onClosed: screenModel.cancelDelete()
        defaultItem: cancelDeleteButton

        OttavCapsuleButtonStyle {
            objectName: "confirmDeleteButton"
            text: qsTr("Delete")
            tone: OttavCapsuleButtonStyle.Destructive
            focusPolicy: Qt.TabFocus
            onClicked: screenModel.confirmDelete()
        }
        OttavCapsuleButtonStyle {
            id: cancelDeleteButton
            objectName: "cancelDeleteButton"
            text: qsTr("Cancel")
            tone: OttavCapsuleButtonStyle.Neutral
            onClicked: screenModel.cancelDelete()
        }
    }

    // The browser asks name-conflict questions while no file is open in
    // the editor; the editor asks them while it is.
    SFTPConflictQuestion {
        screenModel: screen.screenModel
        asking: !screenModel.hasEditorFile
    }

    OttavAlert {
        objectName: "browserHostKeyAlert"
        title: qsTr("Unknown Host Key")
        message: screenModel.hostKeyPromptMessage
        monospacedParts: [screenModel.hostKeyFingerprint]
        wanted: screen.model !== null && screen.model.hasPendingHostKeyPrompt
        onClosed: screenModel.answerHostKey(false)
        defaultItem: rejectBrowserHostKeyButton

        OttavCapsuleButtonStyle {
            objectName: "trustBrowserHostKeyButton"
            text: qsTr("Trust & Connect")
            tone: OttavCapsuleButtonStyle.Neutral
            focusPolicy: Qt.TabFocus
            onClicked: screenModel.answerHostKey(true)
        }
        OttavCapsuleButtonStyle {
            id: rejectBrowserHostKeyButton
            objectName: "rejectBrowserHostKeyButton"
            text: qsTr("Cancel")
            // Drawn as the default: it is the one Return presses.
            tone: OttavCapsuleButtonStyle.Primary
            onClicked: screenModel.answerHostKey(false)
        }
    }
}
