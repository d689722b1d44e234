import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The editor of one small remote text file: Cancel drops the edits, Save
// writes them back; while it is open, name-conflict questions are asked
// here.
Page {
    id: editor

    required property SFTPBrowserScreenModel screenModel

    signal finished()

    // Takes the keyboard when the sheet opens (the page and the scroll view
    // are focus scopes), for the text area in it.
    focus: true

    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    header: OttavSheetToolBar {
        title: OttavVisibleText.visible(editor.screenModel.editorFileName)
        leading: Button {
            objectName: "editorCancelButton"
            text: qsTr("Cancel")
            flat: true
            enabled: !editor.screenModel.isSaving
            onClicked: editor.finished()
        }
        trailing: Button {
            objectName: "editorSaveButton"
            text: editor.screenModel.isSaving ? qsTr("Saving\u2026") : qsTr("Save")
            flat: true
            enabled: !editor.screenModel.isSaving
            onClicked: editor.screenModel.save(textArea.textDocument)
        }
    }

    Shortcut {
        sequence: StandardKey.Save
        enabled: !editor.screenModel.isSaving
        onActivated: editor.screenModel.save(textArea.textDocument)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OttavThemedScrollContent {
            Layout.fillWidth: true
            Layout.fillHeight: true
            focus: true

            TextArea {
                id: textArea
                objectName: "editorTextArea"
                focus: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.NoWrap
                font.family: "monospace"
                font.pixelSize: 14
                color: OttavThemePaletteKey.text
                selectByMouse: true
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                // Set once: the file as read, never rebound to the model.
                Component.onCompleted: text = editor.screenModel.editorContents
            }
        }

        OttavLoadingBanner {
            objectName: "savingBanner"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 8
            visible: editor.screenModel.isSaving
            title: qsTr("Saving\u2026")
            detail: qsTr("Uploading ") + editor.screenModel.editorFileName + qsTr(" to the server.")
            systemImage: "hourglass"
        }
    }

    Connections {
        target: editor.screenModel
        function onEditorSaved() { editor.finished() }
    }

    SFTPConflictQuestion {
        objectName: "editorConflictAlert"
        screenModel: editor.screenModel
    }
}
