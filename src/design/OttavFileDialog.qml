import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The app's file dialog, for every open and save: a sheet over the window
// listing one folder of this device, with its path, a name field, Open or
// Save, and Cancel. A tap on a folder opens it; a file is picked by a tap
// and opened by a double click or Return. A name typed into the field is
// taken in the listed folder (a path or "~/..." goes where it says), so what
// Save writes is where the dialog shows. `accepted` comes with
// `selectedFile` (or `selectedFiles`) set to absolute local addresses;
// every other way of closing it is `rejected`.
OttavSheetPopup {
    id: dialog

    property alias fileMode: chooser.fileMode
    property string title
    property string acceptLabel: fileMode === OttavFileDialogModel.SaveFile ? qsTr("Save") : qsTr("Open")
    // Where it opens (the home folder when that folder does not exist), and
    // the name it offers.
    property url folder
    property string fileName
    // Whether entries whose names begin with a dot show when it opens.
    property bool showHidden: false
    property alias nameFilters: chooser.nameFilters
    property alias defaultSuffix: chooser.defaultSuffix

    readonly property url selectedFile: chooser.selectedFile
    readonly property var selectedFiles: chooser.selectedFiles
    readonly property url currentFolder: chooser.folderUrl
    readonly property OttavFileDialogModel chooser: chooser

    property bool wasAccepted: false

    signal accepted()
    signal rejected()

    function reject() {
        close()
    }

    focus: true
    closePolicy: Popup.CloseOnEscape

    onAboutToShow: {
        wasAccepted = false
        chooser.showHidden = showHidden
        chooser.start(folder, fileName)
        list.currentIndex = -1
    }
    onOpened: {
        if (chooser.fileMode !== OttavFileDialogModel.SaveFile) {
            list.forceActiveFocus()
            return
        }
        nameField.forceActiveFocus()
        // The offered name is selected up to its extension: typing replaces
        // the name and keeps the extension.
        const dot = nameField.text.lastIndexOf(".")
        nameField.select(0, dot > 0 ? dot : nameField.length)
    }
    onClosed: if (!wasAccepted) rejected()

    OttavFileDialogModel {
        id: chooser
        onAccepted: {
            dialog.wasAccepted = true
            dialog.close()
            dialog.accepted()
        }
    }

    background: Rectangle {
        radius: 14
        color: OttavThemePaletteKey.background
    }

    contentItem: Page {
        background: null

        header: OttavSheetToolBar {
            title: dialog.title
            leading: OttavToolButton {
                objectName: "fileDialogCancelButton"
                text: qsTr("Cancel")
                onClicked: dialog.reject()
            }
            trailing: OttavToolButton {
                objectName: "fileDialogAcceptButton"
                text: dialog.acceptLabel
                font.weight: Font.DemiBold
                enabled: chooser.canSubmit
                onClicked: chooser.submit()
            }
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // Keys the list leaves: Backspace goes to the enclosing folder,
            // and typing starts a name or path in the name field.
            Keys.onPressed: event => {
                if (!list.activeFocus)
                    return
                if (event.key === Qt.Key_Backspace) {
                    chooser.goUp()
                    event.accepted = true
                } else if (event.text.length > 0 && event.text >= " "
                           && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))) {
                    chooser.fileName = event.text
                    nameField.forceActiveFocus()
                    nameField.cursorPosition = nameField.length
                    event.accepted = true
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: pathRow.implicitHeight + 8
                color: OttavThemePaletteKey.surface

                RowLayout {
                    id: pathRow
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 4

                    OttavIconButtonStyle {
                        objectName: "fileDialogUpButton"
                        tone: OttavIconButtonStyle.Neutral
                        size: 32
                        text: "\u2191"
                        enabled: chooser.canGoUp
                        Accessible.name: qsTr("Enclosing Folder")
                        onClicked: chooser.goUp()
                    }
                    OttavPathCrumbs {
                        objectName: "fileDialogPath"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        crumbs: chooser.crumbs
                        onCrumbClicked: index => chooser.openCrumb(index)
                    }
                    OttavCapsuleButtonStyle {
                        objectName: "fileDialogHiddenButton"
                        size: OttavCapsuleButtonStyle.Compact
                        tone: chooser.showHidden ? OttavCapsuleButtonStyle.Secondary : OttavCapsuleButtonStyle.Neutral
                        text: chooser.showHidden ? "\u2713 " + qsTr("Hidden") : qsTr("Hidden")
                        Accessible.name: qsTr("Show Hidden Files")
                        Accessible.checkable: true
                        Accessible.checked: chooser.showHidden
                        onClicked: chooser.showHidden = !chooser.showHidden
                    }
                }
            }

            OttavListView {
                id: list
                objectName: "fileDialogList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: chooser.entries
                Accessible.name: chooser.folder

                delegate: OttavFileRow {
                    objectName: "fileDialogRow"
                    required property int index
                    width: ListView.view.width - 12
                    x: 6
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 6
                    bottomPadding: 6
                    focusPolicy: Qt.NoFocus
                    onClicked: {
                        list.currentIndex = index
                        chooser.tap(index)
                    }
                    // The second click of a double click may land on a row
                    // of a folder the first one opened: only a picked file
                    // is opened.
                    onDoubleClicked: if (isPicked) chooser.choose(index)
                }
                // The ring of the current row, for the keyboard only: taps
                // alone show none, a key brings it.
                highlight: Rectangle {
                    objectName: "fileDialogRowRing"
                    radius: 12
                    color: "transparent"
                    border.width: list.activeFocus && OttavInputSource.fromKeyboard ? 2 : 0
                    border.color: OttavThemePaletteKey.accent
                }
                highlightMoveDuration: 0

                Keys.onReturnPressed: chooser.choose(currentIndex)
                Keys.onEnterPressed: chooser.choose(currentIndex)
                Keys.onSpacePressed: chooser.tap(currentIndex)

                Label {
                    objectName: "fileDialogEmptyLabel"
                    anchors.centerIn: parent
                    width: parent.width - 48
                    visible: list.count === 0
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: chooser.isReadable ? qsTr("Empty folder") : qsTr("This folder can't be read.")
                    color: OttavThemePaletteKey.secondaryText
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: nameColumn.implicitHeight + 20
                color: OttavThemePaletteKey.surface

                ColumnLayout {
                    id: nameColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 10
                    spacing: 6

                    HostFormTextField {
                        id: nameField
                        objectName: "fileDialogNameField"
                        placeholderText: chooser.fileMode === OttavFileDialogModel.SaveFile
                                         ? qsTr("Name") : qsTr("File name or path")
                        text: chooser.fileName
                        Accessible.name: chooser.fileMode === OttavFileDialogModel.SaveFile
                                         ? qsTr("Save as") : qsTr("File name")
                        onTextEdited: chooser.fileName = text
                        onAccepted: chooser.submit()
                        Keys.onDownPressed: list.forceActiveFocus()
                    }
                    ComboBox {
                        id: filterBox
                        objectName: "fileDialogFilter"
                        Layout.fillWidth: true
                        visible: chooser.nameFilters.length > 1
                        model: chooser.nameFilters
                        currentIndex: chooser.nameFilterIndex
                        onActivated: index => chooser.nameFilterIndex = index
                        Accessible.name: qsTr("File type")
                        popup: OttavPickerPopup {
                            box: filterBox
                        }
                        delegate: OttavPickerEntry {
                            required property string modelData
                            title: modelData
                        }
                    }
                    Label {
                        objectName: "fileDialogMessage"
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: chooser.message
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: OttavThemePaletteKey.red
                        font.pixelSize: 13
                    }
                }
            }
        }
    }

    OttavAlert {
        objectName: "fileDialogReplaceAlert"
        title: qsTr("Replace File?")
        message: chooser.replaceQuestion
        wanted: chooser.replaceQuestion !== ""
        onClosed: chooser.keepEditing()
        defaultItem: keepButton

        OttavCapsuleButtonStyle {
            objectName: "fileDialogReplaceButton"
            text: qsTr("Replace")
            tone: OttavCapsuleButtonStyle.Destructive
            onClicked: chooser.replace()
        }
        OttavCapsuleButtonStyle {
            id: keepButton
            objectName: "fileDialogKeepButton"
            text: qsTr("Cancel")
            tone: OttavCapsuleButtonStyle.Neutral
            onClicked: chooser.keepEditing()
        }
    }
}
