import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The editor of one small remote text file: Save writes the edits back;
// Cancel, Escape, or the browser, the session or the app closing around it
// asks before dropping edits that were not saved ("Discard Changes?", Cancel
// the default). While it is open, name-conflict questions are asked here.
Page {
    id: editor

    required property SFTPBrowserScreenModel screenModel
    // The text differs from the file as it was opened.
    readonly property bool edited: textArea.edited

    signal finished()
    // The question was answered with Cancel (or put away with Escape): the
    // editor stays open with its edits.
    signal keptEditing()

    // Asks before the edits go, wherever the close comes from.
    readonly property DiscardChangesAlert unsavedChanges: discardQuestion

    // Closes at once without edits; with edits, asks first and closes once
    // the person chooses Discard. `reason` leads the question.
    function requestClose(reason) {
        discardQuestion.requestClose(reason)
    }

    // Takes the keyboard when the sheet opens (the page and the scroll view
    // are focus scopes), for the text area in it.
    focus: true

    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    header: OttavSheetToolBar {
        title: OttavVisibleText.name(editor.screenModel.editorFileName)
        leading: OttavToolButton {
            objectName: "editorCancelButton"
            text: qsTr("Cancel")
            enabled: !editor.screenModel.isSaving
            onClicked: editor.requestClose("")
        }
        trailing: OttavToolButton {
            objectName: "editorSaveButton"
            text: editor.screenModel.isSaving ? qsTr("Saving\u2026") : qsTr("Save")
            font.weight: Font.DemiBold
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

                // A change of length is an edit; the same length is compared.
                property bool edited: false
                onTextChanged: edited = length !== editor.screenModel.editorContents.length
                                        || editor.screenModel.isEdited(textDocument)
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

    DiscardChangesAlert {
        id: discardQuestion
        edited: editor.edited
        detail: editor.screenModel.unsavedEditsMessage
        onDiscarded: editor.finished()
        // The keyboard goes back to the text, whichever button asked.
        onKeptEditing: {
            textArea.forceActiveFocus()
            editor.keptEditing()
        }
    }
}
