import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The snippet editor: a new snippet, or a saved one handed over as
// `existing`. Cancel closes without writing, once the person has agreed to
// lose what they changed; Save stores the snippet and
// closes, or stays open with the reason when the file could not be written.
Page {
    id: page

    required property SnippetStore snippetStore
    required property HostStore hostStore
    // A `snippet` value, or null for a new snippet.
    property var existing: null
    property var defaultHostID
    readonly property SnippetEditorModel editor: editorModel

    signal finished()
    readonly property DiscardChangesAlert unsavedChanges: discardQuestion

    title: editorModel.title
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    SnippetEditorModel {
        id: editorModel
        store: page.snippetStore
        hostStore: page.hostStore
        existing: page.existing
        defaultHostID: page.defaultHostID
        onSaved: page.finished()
    }
    Component.onCompleted: {
        editorModel.load()
        discardQuestion.takeFormAtStart()
    }

    header: OttavSheetToolBar {
        title: page.title
        leading: OttavToolButton {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            onClicked: discardQuestion.requestClose("")
        }
        trailing: OttavToolButton {
            objectName: "saveButton"
            text: qsTr("Save")
            font.weight: Font.DemiBold
            enabled: editorModel.canSave
            onClicked: editorModel.save()
        }
    }

    // A row of one-tap suggestions that scrolls sideways.
    component SuggestionRow: Flickable {
        id: suggestions

        property var titles: []
        signal picked(int index)

        Layout.fillWidth: true
        implicitHeight: chips.implicitHeight + 4
        contentWidth: chips.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        clip: true

        Row {
            id: chips
            y: 2
            spacing: 8
            Repeater {
                model: suggestions.titles
                Button {
                    id: chip

                    required property int index
                    required property string modelData
                    text: OttavVisibleText.visible(modelData)
                    flat: false
                    font.pixelSize: 13
                    onClicked: suggestions.picked(index)
                    contentItem: OttavButtonLabel {
                        button: chip
                        color: chip.palette.buttonText
                    }
                }
            }
        }
    }

    OttavThemedScrollContent {
        id: scroll
        anchors.fill: parent
        implicitWidth: 360
        contentWidth: availableWidth

        ColumnLayout {
            x: 16
            width: scroll.availableWidth - 32
            spacing: 18

            Item {
                implicitHeight: 2
            }

            HostFormSection {
                header: qsTr("Name")

                HostFormTextField {
                    objectName: "nameField"
                    placeholderText: qsTr("e.g. Deploy printer")
                    text: editorModel.name
                    onTextEdited: editorModel.name = text
                    Component.onCompleted: forceActiveFocus()
                }
            }

            HostFormSection {
                header: qsTr("Icon")

                // As many 44-point cells as the row holds, 8 points apart.
                // One stop of Tab, on the chosen icon; the arrows choose
                // the icon beside, above or below it and take the keyboard
                // there. The ring shows only while the keyboard is there.
                Flow {
                    id: symbolGrid
                    objectName: "symbolGrid"
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    Layout.bottomMargin: 4
                    spacing: 8

                    readonly property int columns: Math.max(1, Math.floor((width + spacing) / (44 + spacing)))
                    // With no icon of the grid chosen, Tab stops at the first.
                    readonly property bool hasChoice: editorModel.symbolChoices.indexOf(editorModel.symbol) >= 0

                    // Chooses the icon `step` cells from `index` (within the
                    // grid) and gives it the keyboard, as a Tab would: the
                    // keyboard first, as the cell that has it stops being a
                    // Tab stop once another icon is chosen.
                    function step(index, step) {
                        const next = index + step
                        if (next < 0 || next >= symbolCells.count)
                            return
                        symbolCells.itemAt(next).forceActiveFocus(Qt.TabFocusReason)
                        editorModel.chooseSymbol(editorModel.symbolChoices[next])
                    }

                    Repeater {
                        id: symbolCells
                        model: editorModel.symbolChoices
                        OttavPressButtonStyle {
                            id: cell
                            required property string modelData
                            required property int index
                            readonly property bool selected: editorModel.symbol === modelData
                            objectName: "symbolCell"
                            implicitWidth: 44
                            implicitHeight: 44
                            pressedScale: 0.88
                            pressedOpacity: 0.85
                            checkable: false
                            focusPolicy: selected || (index === 0 && !symbolGrid.hasChoice) ? Qt.TabFocus : Qt.NoFocus
                            Accessible.name: modelData
                            Accessible.checkable: true
                            Accessible.checked: selected
                            onClicked: editorModel.chooseSymbol(modelData)
                            Keys.onLeftPressed: symbolGrid.step(index, -1)
                            Keys.onRightPressed: symbolGrid.step(index, 1)
                            Keys.onUpPressed: symbolGrid.step(index, -symbolGrid.columns)
                            Keys.onDownPressed: symbolGrid.step(index, symbolGrid.columns)
                            contentItem: OttavSymbol {
                                name: cell.modelData
                                color: cell.selected ? OttavThemePaletteKey.accent : OttavThemePaletteKey.text
                                font.pixelSize: 20
                            }
                            background: Rectangle {
                                radius: 8
                                color: cell.selected ? Qt.alpha(OttavThemePaletteKey.accent, 0.25) : Qt.alpha("grey", 0.12)
                            }
                        }
                    }
                }
            }

            HostFormSection {
                header: qsTr("Organization")
                footer: qsTr("Folders group snippets in the picker. Tags are searchable labels such as prod, deploy, or logs.")

                HostFormTextField {
                    objectName: "folderField"
                    placeholderText: qsTr("e.g. Deployments")
                    text: editorModel.folder
                    onTextEdited: editorModel.folder = text
                }
                SuggestionRow {
                    objectName: "folderSuggestions"
                    visible: editorModel.folderSuggestions.length > 0
                    titles: editorModel.folderSuggestions
                    onPicked: index => editorModel.folder = editorModel.folderSuggestions[index]
                }
                HostFormTextField {
                    objectName: "tagsField"
                    placeholderText: qsTr("Tags (comma-separated)")
                    text: editorModel.tagsText
                    onTextEdited: editorModel.tagsText = text
                }
                SuggestionRow {
                    objectName: "tagSuggestions"
                    visible: editorModel.tagSuggestions.length > 0
                    titles: editorModel.tagSuggestions.map(tag => "#" + tag)
                    onPicked: index => editorModel.appendTag(editorModel.tagSuggestions[index])
                }
            }

            HostFormSection {
                header: qsTr("Availability")
                footer: editorModel.availabilityFooter

                HostFormSwitch {
                    objectName: "limitToHostsSwitch"
                    title: qsTr("Limit to specific hosts")
                    checked: editorModel.limitsToHosts
                    onToggled: checked => editorModel.limitsToHosts = checked
                }
                Repeater {
                    model: editorModel.showsHostList ? editorModel.hostRows : []
                    HostFormSwitch {
                        required property var modelData
                        objectName: "hostSwitch"
                        title: OttavVisibleText.visible(modelData.name) + "\n"
                               + OttavVisibleText.visible(modelData.detail)
                        checked: modelData.selected
                        onToggled: checked => editorModel.setHostSelected(modelData.id, checked)
                    }
                }
                HostFormWarning {
                    objectName: "selectHostWarning"
                    visible: editorModel.showsSelectHostWarning
                    text: qsTr("Select at least one host.")
                }
                HostFormWarning {
                    objectName: "deletedHostsWarning"
                    visible: editorModel.limitsToDeletedHostsOnly
                    text: qsTr("The hosts this snippet was limited to have been deleted, so it runs on no host. Select at least one host, or turn off the limit to show it in every terminal.")
                }
                HostFormCaption {
                    objectName: "noHostsNote"
                    visible: editorModel.showsNoHostsNote
                    text: "\u2630 " + qsTr("Add a host before creating host-specific snippets.")
                }
            }

            HostFormSection {
                header: qsTr("Safety")
                footer: qsTr("Turn this on for destructive, reboot, production, or deployment commands. Ottavel will show the final command preview and require confirmation before anything is sent to the terminal.")

                HostFormSwitch {
                    objectName: "requireConfirmationSwitch"
                    title: qsTr("Require confirmation before running")
                    checked: editorModel.requiresConfirmation
                    onToggled: checked => editorModel.requiresConfirmation = checked
                }
            }

            HostFormSection {
                header: qsTr("Automation")
                footer: qsTr("Run-on-connect waits briefly after Ottavel opens the terminal, then sends this snippet once for the selected host session. It is available only for host-specific snippets without variables or confirmation prompts.")

                HostFormSwitch {
                    objectName: "runOnConnectSwitch"
                    title: qsTr("Run automatically on connect")
                    enabled: editorModel.canRunOnConnect
                    checked: editorModel.runOnConnect
                    onToggled: checked => editorModel.runOnConnect = checked
                }
                HostFormCaption {
                    objectName: "runOnConnectHint"
                    visible: !editorModel.canRunOnConnect
                    text: "\u2139 " + editorModel.runOnConnectHint
                }
            }

            HostFormSection {
                header: qsTr("Commands")
                footer: qsTr("One command per line. Each line is sent to the terminal and run in order. Use {{name}} placeholders to ask for values before running, e.g.") + "\n\ncd {{project_dir}}\n./deploy.sh {{environment}}"

                TextArea {
                    id: commandEditor
                    objectName: "commandEditor"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 120
                    wrapMode: TextEdit.NoWrap
                    font.family: "monospace"
                    font.pixelSize: 13
                    color: OttavThemePaletteKey.text
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    selectByMouse: true
                    text: editorModel.commandText
                    // Only the person's edits go back: the text area turns a
                    // stored CR LF into LF, which loading must not save.
                    onTextChanged: if (activeFocus) editorModel.commandText = text

                    // Tab and Shift+Tab leave the box, as in the rest of the
                    // form, and so do Ctrl+Tab and Ctrl+Shift+Tab; with text
                    // selected, Tab puts a tab before each selected line (as
                    // a here-document's <<- wants them) and keeps the lines
                    // selected.
                    Keys.onPressed: event => {
                        if (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab)
                            return
                        event.accepted = true
                        const back = event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier)
                        if (!back && !(event.modifiers & Qt.ControlModifier) && selectedText !== "") {
                            indentSelectedLines()
                            return
                        }
                        const next = nextItemInFocusChain(!back)
                        if (next)
                            next.forceActiveFocus(back ? Qt.BacktabFocusReason : Qt.TabFocusReason)
                    }
                    function indentSelectedLines() {
                        const first = text.lastIndexOf("\n", selectionStart - 1) + 1
                        // A selection that ends at a line's start leaves that line be.
                        const last = selectionEnd > first && text[selectionEnd - 1] === "\n" ? selectionEnd - 1 : selectionEnd
                        let starts = [first]
                        for (let at = text.indexOf("\n", first); at >= 0 && at < last; at = text.indexOf("\n", at + 1))
                            starts.push(at + 1)
                        const end = selectionEnd
                        for (let i = starts.length - 1; i >= 0; --i)
                            insert(starts[i], "\t")
                        select(first, end + starts.length)
                    }
                    background: Rectangle {
                        radius: 8
                        color: OttavThemePaletteKey.elevatedSurface
                        border.width: commandEditor.activeFocus ? 1 : 0
                        border.color: OttavThemePaletteKey.accent
                    }

                    // A control character would act as a key in the
                    // terminal: none comes in, typed or pasted.
                    OttavTextInputFilter {
                        target: commandEditor
                        singleLine: false
                        onLeftOut: controlsLeftOut.visible = true
                    }
                }
                HostFormCaption {
                    id: controlsLeftOut
                    objectName: "controlsLeftOutNote"
                    visible: false
                    text: qsTr("Control characters were left out of what was pasted: in a terminal they act as keys.")
                    color: OttavThemePaletteKey.red
                    Connections {
                        target: editorModel
                        function onFormChanged() { controlsLeftOut.visible = false }
                    }
                }
                HostFormWarning {
                    objectName: "heldControlsWarning"
                    visible: editorModel.commandsHeldControls
                    text: qsTr("These commands held control characters, which a terminal takes as keys. They are shown written out (such as ^U) and are saved that way.")
                }
            }

            Item {
                implicitHeight: 12
            }
        }
    }

    HostFormAlert {
        objectName: "saveFailedAlert"
        title: qsTr("Couldn't Save Snippet")
        message: editorModel.errorMessage
        onDismissed: editorModel.clearError()
    }

    DiscardChangesAlert {
        id: discardQuestion
        form: [editorModel.name, editorModel.symbol, editorModel.folder, editorModel.tagsText,
               editorModel.limitsToHosts, editorModel.hostRows, editorModel.requiresConfirmation,
               editorModel.runOnConnect, editorModel.commandText]
        onDiscarded: page.finished()
    }
}
