import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A static help sheet: what tmux is, its default prefix-key bindings by
// topic, and a few shell commands. Talks to no server.
Page {
    id: sheet

    // Closes the sheet; set by whoever presents it.
    signal done()

    // TmuxGroup values: {title, entries: [TmuxEntry {keys, description}]}.
    readonly property var groups: [
        { title: "Sessions", entries: [
            { keys: "\u2303B  d", description: "Detach \u2014 leave tmux running in the background" },
            { keys: "\u2303B  s", description: "List sessions and switch between them" },
            { keys: "\u2303B  $", description: "Rename the current session" },
            { keys: "\u2303B  (", description: "Previous session" },
            { keys: "\u2303B  )", description: "Next session" }] },
        { title: "Windows (tabs)", entries: [
            { keys: "\u2303B  c", description: "Create a new window" },
            { keys: "\u2303B  ,", description: "Rename the current window" },
            { keys: "\u2303B  n", description: "Next window" },
            { keys: "\u2303B  p", description: "Previous window" },
            { keys: "\u2303B  0\u20139", description: "Jump to window by number" },
            { keys: "\u2303B  w", description: "List / choose windows" },
            { keys: "\u2303B  &", description: "Close (kill) the current window" }] },
        { title: "Panes (splits)", entries: [
            { keys: "\u2303B  %", description: "Split vertically (side by side)" },
            { keys: "\u2303B  \"", description: "Split horizontally (top / bottom)" },
            { keys: "\u2303B  \u2190\u2191\u2193\u2192", description: "Move to the pane in that direction" },
            { keys: "\u2303B  o", description: "Cycle to the next pane" },
            { keys: "\u2303B  z", description: "Zoom / un-zoom the current pane" },
            { keys: "\u2303B  x", description: "Close (kill) the current pane" },
            { keys: "\u2303B  {", description: "Swap pane with the previous one" },
            { keys: "\u2303B  }", description: "Swap pane with the next one" },
            { keys: "\u2303B  Space", description: "Cycle through pane layouts" }] },
        { title: "Copy / scroll mode", entries: [
            { keys: "\u2303B  [", description: "Enter copy/scroll mode (use arrows to scroll)" },
            { keys: "Space", description: "Start selection (in copy mode)" },
            { keys: "Enter", description: "Copy selection and exit copy mode" },
            { keys: "\u2303B  ]", description: "Paste the copied text" },
            { keys: "q", description: "Quit copy mode" }] },
        { title: "Misc", entries: [
            { keys: "\u2303B  ?", description: "Show all key bindings (tmux's own help)" },
            { keys: "\u2303B  t", description: "Show a clock" },
            { keys: "\u2303B  :", description: "Enter a tmux command prompt" }] }
    ]
    readonly property var shellEntries: [
        { keys: "tmux", description: "Start a new tmux session" },
        { keys: "tmux new -s work", description: "Start a named session (\"work\")" },
        { keys: "tmux ls", description: "List running sessions" },
        { keys: "tmux a", description: "Attach to the last session" },
        { keys: "tmux a -t work", description: "Attach to a named session" },
        { keys: "tmux new -A -s work", description: "Attach if it exists, else create" },
        { keys: "tmux kill-session -t work", description: "Kill a named session" }
    ]

    component TmuxRow: RowLayout {
        required property var entry
        spacing: 12
        Layout.fillWidth: true
        Layout.topMargin: 2
        Layout.bottomMargin: 2
        Label {
            objectName: "tmuxRowKeys"
            Layout.minimumWidth: 96
            Layout.alignment: Qt.AlignTop
            text: entry.keys
            textFormat: Text.PlainText
            color: OttavThemePaletteKey.accent
            font.family: "monospace"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: entry.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.text
            font.pixelSize: 15
        }
    }

    component SectionHeader: Label {
        Layout.topMargin: 14
        color: OttavThemePaletteKey.secondaryText
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    header: OttavSheetToolBar {
        title: qsTr("tmux Cheat Sheet")
        trailing: OttavToolButton {
            objectName: "cheatSheetDoneButton"
            text: qsTr("Done")
            onClicked: sheet.done()
        }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            objectName: "cheatSheetSections"
            width: parent.width
            spacing: 4

            ColumnLayout {
                objectName: "cheatSheetSection"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                SectionHeader {
                    text: qsTr("What is tmux?")
                }
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.StyledText
                    wrapMode: Text.Wrap
                    color: OttavThemePaletteKey.text
                    font.pixelSize: 16
                    text: qsTr("tmux keeps your shell running on the server even when your connection drops. Commands start with the <b>prefix</b> \u2014 by default <b>\u2303B</b> (Control-B) \u2014 then a key. Enable <i>Attach to tmux on connect</i> on a host to have Ottavel attach automatically.")
                }
            }

            Repeater {
                model: sheet.groups
                delegate: ColumnLayout {
                    required property var modelData
                    objectName: "cheatSheetSection"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    SectionHeader {
                        text: modelData.title
                        textFormat: Text.PlainText
                    }
                    Repeater {
                        model: modelData.entries
                        delegate: TmuxRow {
                            required property var modelData
                            entry: modelData
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "cheatSheetSection"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 16
                SectionHeader {
                    text: qsTr("Shell commands")
                }
                Label {
                    text: qsTr("From a shell (no prefix needed):")
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 16
                }
                Repeater {
                    model: sheet.shellEntries
                    delegate: TmuxRow {
                        required property var modelData
                        entry: modelData
                    }
                }
            }
        }
    }
}
