import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The snippet picker of a terminal session: recent runs on its host, then
// the snippets usable there by folder, with search, new and edit, swipe
// actions and reordering. Choosing a row hands the snippet back through
// `run` and ends the sheet with `done`; the session does the rest.
Page {
    id: page

    required property SnippetStore snippetStore
    required property HostStore hostStore
    required property host host
    readonly property SnippetPickerModel picker: pickerModel

    signal run(snippet chosen)
    signal done()

    // null: the editor is closed; a snippet or "new" opens it.
    property var editorTarget: null

    title: qsTr("Snippets")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    SnippetPickerModel {
        id: pickerModel
        store: page.snippetStore
        hostStore: page.hostStore
        host: page.host
        query: searchField.text
        onSaveFailed: reason => saveAlert.message = reason
    }

    function choose(chosen) {
        page.run(chosen)
        page.done()
    }

    // Edit at the start and Done at the end, where every sheet has it,
    // apart so that one is not pressed for the other. While the list is
    // being edited, Done ends the editing and Edit is gone.
    header: OttavSheetToolBar {
        title: page.title
        leading: OttavToolButton {
            objectName: "editSnippetsButton"
            visible: pickerModel.showsEditButton && !pickerModel.isEditing
            text: qsTr("Edit")
            onClicked: {
                // The keyboard goes on to the Done that ends the editing.
                if (activeFocus)
                    doneButton.forceActiveFocus(keyboardReason)
                pickerModel.isEditing = true
            }
        }
        trailing: [
            OttavIconButtonStyle {
                objectName: "newSnippetButton"
                anchors.verticalCenter: parent.verticalCenter
                tone: OttavIconButtonStyle.Accent
                size: 34
                text: "+"
                Accessible.name: qsTr("New Snippet")
                onClicked: page.editorTarget = "new"
            },
            OttavToolButton {
                id: doneButton
                objectName: "doneButton"
                text: qsTr("Done")
                onClicked: {
                    if (pickerModel.isEditing)
                        pickerModel.isEditing = false
                    else
                        page.done()
                }
            }
        ]
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 8
        spacing: 8

        HostFormTextField {
            id: searchField
            objectName: "snippetSearchField"
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: qsTr("Search snippets")
            Component.onCompleted: forceActiveFocus()
        }

        OttavListView {
            id: list
            objectName: "snippetList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: pickerModel
            // Each row is a button that Tab reaches, with its ring; the list
            // itself, which shows none and opens nothing, is no stop.
            activeFocusOnTab: false

            section.property: "sectionId"
            section.criteria: ViewSection.FullString
            section.delegate: Label {
                required property string section
                width: list.width
                leftPadding: 20
                topPadding: 14
                bottomPadding: 4
                text: OttavVisibleText.visible(pickerModel.sectionTitle(section))
                textFormat: Text.PlainText
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }

            // A section's footer stays under its last row, outside the part
            // that slides open.
            delegate: Column {
                id: entry

                required property int index
                required property string kind
                required property snippet snippet
                required property string snippetId
                required property string symbol
                required property string name
                required property string detailLine
                required property string preview
                required property bool requiresConfirmation
                required property bool isAvailable
                required property string caption
                required property string sectionFooter
                required property int indexInSection
                required property int sectionCount

                readonly property bool isHistory: kind === "history"

                width: list.width
                // The arrows move the list's current row; the keyboard goes
                // on to that row's button, which shows its ring.
                onActiveFocusChanged: if (activeFocus) pickerRow.forceActiveFocus(Qt.TabFocusReason)

                OttavSwipeRow {
                    id: swipe
                    width: entry.width
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 4
                    bottomPadding: 4
                    swipeEnabled: !entry.isHistory && !pickerModel.isEditing
                    faceColor: OttavThemePaletteKey.background

                    RowLayout {
                        width: parent.width
                        spacing: 8

                        SnippetPickerRow {
                            id: pickerRow
                            objectName: entry.isHistory ? "historyRow" : "snippetRow"
                            Layout.fillWidth: true
                            isHistory: entry.isHistory
                            symbol: entry.symbol
                            name: entry.name
                            detailLine: entry.detailLine
                            preview: entry.preview
                            caption: entry.caption
                            requiresConfirmation: !entry.isHistory && entry.requiresConfirmation
                            isAvailable: entry.isAvailable
                            // A snippet whose hosts are all deleted runs
                            // nowhere: it opens to be given hosts.
                            onChosen: entry.kind === "hostless" ? page.editorTarget = entry.snippet
                                                                : page.choose(entry.snippet)
                            // Tab brought the keyboard here: the arrows go on
                            // from this row.
                            onActiveFocusChanged: if (activeFocus) list.currentIndex = entry.index
                        }
                        OttavIconButtonStyle {
                            objectName: "moveUpButton"
                            visible: pickerModel.isEditing && entry.kind === "snippet"
                            enabled: entry.indexInSection > 0
                            size: 30
                            text: "\u2191"
                            Accessible.name: qsTr("Move %1 Up").arg(entry.name)
                            onClicked: pickerModel.moveRow(entry.index, true)
                        }
                        OttavIconButtonStyle {
                            objectName: "moveDownButton"
                            visible: pickerModel.isEditing && entry.kind === "snippet"
                            enabled: entry.indexInSection + 1 < entry.sectionCount
                            size: 30
                            text: "\u2193"
                            Accessible.name: qsTr("Move %1 Down").arg(entry.name)
                            onClicked: pickerModel.moveRow(entry.index, false)
                        }
                    }

                    // Swiping reveals the actions; nothing happens on a full
                    // swipe alone.
                    trailing: Row {
                        height: parent.height
                        HostSwipeAction {
                            objectName: "editSwipeAction"
                            text: qsTr("Edit")
                            tint: "#0A84FF"
                            onTriggered: {
                                swipe.close()
                                page.editorTarget = entry.snippet
                            }
                        }
                        HostSwipeAction {
                            objectName: "deleteSwipeAction"
                            text: qsTr("Delete")
                            tint: OttavThemePaletteKey.red
                            onTriggered: pickerModel.deleteSnippet(entry.snippetId)
                        }
                    }

                    menuEnabled: !entry.isHistory
                    onMenuRequested: rowMenu.popup()
                    // The Menu key and Shift+F10 on the row open its menu
                    // under the row, as a right click does under the pointer.
                    Keys.onPressed: event => {
                        const asksForMenu = event.key === Qt.Key_Menu
                            || (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier)
                        if (!asksForMenu || !swipe.menuEnabled)
                            return
                        rowMenu.popup(pickerRow, 0, pickerRow.height)
                        event.accepted = true
                    }
                    OttavMenu {
                        id: rowMenu
                        objectName: "snippetRowMenu"
                        MenuItem {
                            text: qsTr("Edit")
                            onTriggered: page.editorTarget = entry.snippet
                        }
                        MenuItem {
                            text: qsTr("Delete")
                            onTriggered: pickerModel.deleteSnippet(entry.snippetId)
                        }
                    }
                }
                HostFormCaption {
                    objectName: "sectionFooter"
                    visible: entry.sectionFooter !== ""
                    x: 16
                    width: entry.width - 32
                    topPadding: 4
                    bottomPadding: 4
                    text: entry.sectionFooter
                }
            }

            footer: ColumnLayout {
                objectName: "snippetEmptyState"
                visible: pickerModel.hasEmptyState
                width: list.width
                height: visible ? implicitHeight + 40 : 0
                spacing: 8

                Item {
                    implicitHeight: 24
                }
                OttavSymbol {
                    Layout.alignment: Qt.AlignHCenter
                    name: pickerModel.emptyStateSymbol
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 40
                }
                Label {
                    objectName: "emptyStateTitle"
                    Layout.alignment: Qt.AlignHCenter
                    text: pickerModel.emptyStateTitle
                    textFormat: Text.PlainText
                    color: OttavThemePaletteKey.text
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
                Label {
                    objectName: "emptyStateDescription"
                    Layout.fillWidth: true
                    Layout.leftMargin: 32
                    Layout.rightMargin: 32
                    horizontalAlignment: Text.AlignHCenter
                    text: pickerModel.emptyStateDescription
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 15
                }
            }
        }
    }

    SnippetSheet {
        objectName: "snippetEditorSheet"
        wanted: page.editorTarget !== null
        onDismissed: page.editorTarget = null
        content: Component {
            SnippetEditor {
                snippetStore: page.snippetStore
                hostStore: page.hostStore
                existing: page.editorTarget === "new" ? null : page.editorTarget
                defaultHostID: page.host.id
                onFinished: page.editorTarget = null
            }
        }
    }

    HostFormAlert {
        id: saveAlert
        objectName: "snippetSaveAlert"
        title: qsTr("Couldn't Save Snippet")
        onDismissed: message = ""
    }
}
