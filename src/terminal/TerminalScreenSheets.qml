import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// The terminal screen's sheets: the snippets, the command palette, the
// settings, the file browser and dictation, and the scrollback's export.
// They wait, as the alerts do, while the session is not the selected one.
Item {
    id: sheets

    required property TerminalScreenModel screenModel
    required property HostStore hostStore
    required property SnippetStore snippetStore
    required property SSHKeyStore keyStore
    required property VoiceInputController voiceController
    required property bool showsPopups
    required property bool isWorkspaceActive
    required property bool isTakenAway
    property bool isSplitHalf: false
    // The file browser while its sheet is open, else null.
    readonly property Item filesScreen: filesSheet.screen

    // The file browser closed (its own close, a dismissal).
    signal filesClosed()
    // The file browser's editor kept its edits: a close it was asked for
    // was cancelled.
    signal filesKeptOpen()

    SnippetSheet {
        objectName: "snippetPickerSheet"
        wanted: sheets.screenModel.snippets.showingSnippets && sheets.showsPopups && sheets.isWorkspaceActive
        onDismissed: sheets.screenModel.snippets.showingSnippets = false
        content: Component {
            SnippetPickerSheet {
                snippetStore: sheets.snippetStore
                hostStore: sheets.hostStore
                host: sheets.screenModel.session.host
                onRun: chosen => sheets.screenModel.snippets.runFromPicker(chosen)
                onDone: sheets.screenModel.snippets.showingSnippets = false
            }
        }
    }

    SnippetSheet {
        objectName: "snippetVariablesSheet"
        wanted: sheets.screenModel.snippets.hasVariablesPrompt && sheets.showsPopups && sheets.isWorkspaceActive
        onDismissed: sheets.screenModel.snippets.dismissVariablesPrompt()
        content: Component {
            SnippetVariablePromptSheet {
                snippet: sheets.screenModel.snippets.variablesSnippet
                onRun: values => sheets.screenModel.snippets.runSnippetWithValues(values)
                onDone: sheets.screenModel.snippets.dismissVariablesPrompt()
            }
        }
    }

    SnippetSheet {
        objectName: "snippetConfirmationSheet"
        wanted: sheets.screenModel.snippets.hasConfirmation && sheets.showsPopups && sheets.isWorkspaceActive
        onDismissed: sheets.screenModel.snippets.dismissConfirmation()
        content: Component {
            SnippetConfirmationSheet {
                snippet: sheets.screenModel.snippets.confirmationSnippet
                onRun: confirmed => sheets.screenModel.snippets.runConfirmedSnippet(confirmed)
                onDone: sheets.screenModel.snippets.dismissConfirmation()
            }
        }
    }

    SnippetSheet {
        objectName: "commandPaletteSheet"
        wanted: sheets.screenModel.showingCommandPalette && sheets.showsPopups && sheets.isWorkspaceActive
        onDismissed: sheets.screenModel.showingCommandPalette = false
        content: Component {
            TerminalCommandPalette {
                snippetStore: sheets.snippetStore
                host: sheets.screenModel.session.host
                hiddenActions: (sheets.isSplitHalf ? [] : ["otherPane"])
                    .concat(sheets.screenModel.isUploadingAttachment ? ["uploadFile", "uploadClipboard", "uploadPhoto"] : [])
                // The choice comes back after this sheet is destroyed, so the
                // handler holds the model itself rather than this sheet's
                // names; once the model is gone the choice is dropped.
                selectionHandler: (model => selection => model?.handlePaletteSelection?.(selection))(sheets.screenModel)
                onFinished: sheets.screenModel.showingCommandPalette = false
            }
        }
    }

    SnippetSheet {
        objectName: "settingsSheet"
        wanted: sheets.screenModel.showingSettings && sheets.showsPopups && sheets.isWorkspaceActive
        onDismissed: sheets.screenModel.showingSettings = false
        // The settings push the accessory keys and the SSH keys onto a
        // stack of their own.
        content: Component {
            StackView {
                focus: true
                clip: true
                initialItem: terminalSettingsPage
            }
        }
    }
    Component {
        id: terminalSettingsPage
        SettingsSheet {
            keyStore: sheets.keyStore
            voiceController: sheets.voiceController
            onFinished: sheets.screenModel.showingSettings = false
        }
    }

    SnippetSheet {
        id: filesSheet
        objectName: "filesSheet"
        wanted: sheets.screenModel.showingFiles && sheets.showsPopups && sheets.isWorkspaceActive
        onDismissed: sheets.filesClosed()
        content: Component {
            SFTPBrowserScreen {
                host: sheets.screenModel.session.host
                jumpHost: sheets.screenModel.filesJumpHost
                initialPath: sheets.screenModel.filesInitialPath
                onFinished: sheets.filesClosed()
                onCloseCancelled: sheets.filesKeptOpen()
            }
        }
    }

    SnippetSheet {
        objectName: "voiceSheet"
        wanted: sheets.screenModel.showingVoice && sheets.showsPopups && sheets.isWorkspaceActive
            && sheets.voiceController !== null && sheets.snippetStore !== null
        onDismissed: sheets.screenModel.showingVoice = false
        content: Component {
            VoiceDictationSheet {
                controller: sheets.voiceController
                snippetStore: sheets.snippetStore
                hostID: sheets.screenModel.session.host.id
                hostName: sheets.screenModel.session.host.name
                onInserted: text => sheets.screenModel.insertText(text)
                onSnippetChosen: chosen => sheets.screenModel.runVoiceSnippet(chosen)
                onFinished: sheets.screenModel.showingVoice = false
            }
        }
    }

    OttavFileDialog {
        objectName: "scrollbackExporter"
        fileMode: OttavFileDialogModel.SaveFile
        title: qsTr("Export Scrollback")
        nameFilters: [qsTr("Plain text (*.txt)"), qsTr("All files (*)")]
        defaultSuffix: "txt"
        folder: sheets.screenModel.scrollbackExportFolder
        fileName: sheets.screenModel.scrollbackExportFileName
        onAccepted: sheets.screenModel.saveScrollbackExport(selectedFile)
        onRejected: sheets.screenModel.cancelScrollbackExport()

        readonly property bool wanted: sheets.screenModel.showingScrollbackExporter && !sheets.isTakenAway
        onWantedChanged: wanted ? open() : close()
    }
}
