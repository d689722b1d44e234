import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// "Command Palette": a terminal session's actions and the snippets its host
// may run, narrowed by a search. Choosing a row ends the sheet with
// `finished` and then, on a later turn, hands the choice to
// `selectionHandler`; Done and Escape end it and hand back nothing. Return in
// the search field chooses nothing.
Page {
    id: palette

    required property SnippetStore snippetStore
    required property host host
    // The presenter's function taking one terminalCommandPaletteSelection.
    required property var selectionHandler
    // Raw values of the actions that cannot act now, left out of the list.
    property list<string> hiddenActions
    readonly property TerminalCommandPaletteModel paletteModel: rows

    // Asks the presenting sheet to close.
    signal finished()

    title: qsTr("Command Palette")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    TerminalCommandPaletteModel {
        id: rows
        snippetStore: palette.snippetStore
        host: palette.host
        query: searchField.text
        hiddenActions: palette.hiddenActions
        selectionHandler: palette.selectionHandler
        onDismissRequested: palette.finished()
    }

    // Done at the end, where every sheet has it.
    header: OttavSheetToolBar {
        title: palette.title
        trailing: OttavToolButton {
            objectName: "paletteDoneButton"
            text: qsTr("Done")
            onClicked: palette.finished()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 8
        spacing: 8

        HostFormTextField {
            id: searchField
            objectName: "paletteSearchField"
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: qsTr("Search actions and snippets")
            Component.onCompleted: forceActiveFocus()
            // Down moves from the search into the rows.
            Keys.onDownPressed: list.focusRow(0, 1)
        }

        OttavThemedScrollContent {
            Layout.fillWidth: true
            Layout.fillHeight: true

            OttavListView {
                id: list
                objectName: "paletteList"
                // The rows hold the keyboard: paging moves it along.
                onCurrentIndexChanged: if (activeFocus) focusRow(currentIndex, 1)
                visible: !rows.showsNoResults
                model: rows
                // Rows are made as they come into view, and only then: rows
                // made ahead of the view are made over several frames, and
                // the search, which makes the rows anew at each key, had the
                // list cancel such a row by its place among the old rows
                // ("DelegateModel::cancel: index out range").
                cacheBuffer: 0

                // Focuses the first row from `index` on in `direction` that
                // is a button; before the first, the search field.
                function focusRow(index, direction) {
                    for (let i = index; i >= 0 && i < count; i += direction) {
                        // Brought into view first, which makes it.
                        positionViewAtIndex(i, ListView.Contain)
                        const item = itemAtIndex(i)
                        if (item && item.isButton) {
                            item.focusButton()
                            return
                        }
                    }
                    if (index < 0 || direction < 0)
                        searchField.forceActiveFocus()
                }

                section.property: "sectionId"
                section.criteria: ViewSection.FullString
                section.delegate: Label {
                    required property string section
                    width: list.width
                    leftPadding: 20
                    topPadding: 14
                    bottomPadding: 4
                    text: rows.sectionTitle(section)
                    textFormat: Text.PlainText
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }

                delegate: ColumnLayout {
                    id: entry

                    required property int index
                    required property string kind
                    required property string rowId
                    required property string title
                    required property string subtitle
                    required property string symbol
                    required property string sectionFooter

                    width: list.width
                    spacing: 4

                    readonly property bool isButton: kind !== "hint"

                    // By keys: the row shows its ring.
                    function focusButton() {
                        button.forceActiveFocus(Qt.TabFocusReason)
                    }

                    TerminalCommandPaletteRow {
                        id: button
                        objectName: "paletteRow_" + entry.rowId
                        visible: entry.isButton
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        title: entry.title
                        subtitle: entry.subtitle
                        systemImage: entry.symbol
                        onClicked: rows.select(entry.index)
                        // Return chooses a row, as Space does.
                        Keys.onReturnPressed: rows.select(entry.index)
                        Keys.onEnterPressed: rows.select(entry.index)
                        Keys.onUpPressed: list.focusRow(entry.index - 1, -1)
                        Keys.onDownPressed: list.focusRow(entry.index + 1, 1)
                    }
                    HostFormCaption {
                        objectName: "paletteSnippetHint"
                        visible: entry.kind === "hint"
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        text: entry.title
                    }
                    HostFormCaption {
                        objectName: "paletteSectionFooter"
                        visible: entry.sectionFooter !== ""
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        Layout.bottomMargin: 4
                        text: entry.sectionFooter
                    }
                }
            }
        }
    }

    // Nothing matches the search.
    ColumnLayout {
        objectName: "paletteNoResults"
        visible: rows.showsNoResults
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        spacing: 8

        OttavSymbol {
            Layout.alignment: Qt.AlignHCenter
            name: "command"
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 40
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("No Commands Found")
            color: OttavThemePaletteKey.text
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Try searching for files, snippets, tmux, copy, paste, reconnect, or settings.")
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 15
        }
    }
}
