import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The last stop before a protected snippet runs: its name, a warning and
// the command exactly as it will be handed on. Run hands the snippet back
// through `run` and ends the sheet with `done`; Cancel only ends it. The
// sheet opens with Cancel focused and Run takes a click or a tap: Return
// never sends a protected snippet.
Page {
    id: page

    required property snippet snippet

    signal run(snippet confirmed)
    signal done()

    title: qsTr("Confirm Snippet")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    header: OttavSheetToolBar {
        title: page.title
        leading: OttavToolButton {
            id: cancelButton
            objectName: "cancelButton"
            text: qsTr("Cancel")
            focus: true
            onClicked: page.done()
        }
        trailing: OttavToolButton {
            objectName: "runButton"
            text: qsTr("Run")
            font.weight: Font.DemiBold
            palette.buttonText: OttavThemePaletteKey.red
            // Reached with Tab only and pressed with Space; Return is
            // swallowed, whatever the platform's button keys are.
            focusPolicy: Qt.TabFocus
            Keys.onReturnPressed: event => event.accepted = true
            Keys.onEnterPressed: event => event.accepted = true
            onClicked: {
                page.run(page.snippet)
                page.done()
            }
        }
    }

    Component.onCompleted: cancelButton.forceActiveFocus()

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
                RowLayout {
                    spacing: 10
                    OttavSymbol {
                        Layout.alignment: Qt.AlignTop
                        name: "exclamationmark.triangle.fill"
                        color: OttavThemePaletteKey.isDark ? "#FF9F0A" : "#FF9500"
                        font.pixelSize: 17
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Label {
                            objectName: "snippetName"
                            Layout.fillWidth: true
                            text: OttavVisibleText.visible(page.snippet.name)
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: OttavThemePaletteKey.text
                            font.pixelSize: 17
                            font.weight: Font.DemiBold
                        }
                        HostFormCaption {
                            text: qsTr("Review this protected snippet before Ottavel sends any commands to the terminal.")
                            font.pixelSize: 13
                        }
                    }
                }
            }

            HostFormSection {
                header: qsTr("Commands to Run")
                footer: qsTr("Each non-empty line will be sent to the current terminal and executed in order.")

                SnippetCommandText {
                    objectName: "commandText"
                    text: page.snippet.commandText
                }
            }

            Item {
                implicitHeight: 12
            }
        }
    }
}
