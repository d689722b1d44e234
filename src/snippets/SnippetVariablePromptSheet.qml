import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The value form before a snippet with placeholders runs: one field per
// placeholder and a live preview of the command. Run (Continue for a
// protected snippet) hands the values back through `run` and ends the sheet
// with `done`; Cancel only ends it.
Page {
    id: page

    required property snippet snippet
    readonly property SnippetVariablePromptModel prompt: promptModel

    signal run(var values)
    signal done()

    title: qsTr("Snippet Variables")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    SnippetVariablePromptModel {
        id: promptModel
        snippet: page.snippet
    }
    Component.onCompleted: promptModel.seedMissingValues()

    function submit() {
        if (!promptModel.canRun)
            return
        page.run(promptModel.values)
        page.done()
    }

    header: OttavSheetToolBar {
        title: page.title
        leading: OttavToolButton {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            onClicked: page.done()
        }
        trailing: OttavToolButton {
            objectName: "runButton"
            text: promptModel.runTitle
            font.weight: Font.DemiBold
            enabled: promptModel.canRun
            onClicked: page.submit()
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
                RowLayout {
                    spacing: 8
                    OttavSymbol {
                        name: page.snippet.symbol
                        color: OttavThemePaletteKey.accent
                        font.pixelSize: 17
                    }
                    Label {
                        objectName: "snippetName"
                        Layout.fillWidth: true
                        text: OttavVisibleText.visible(page.snippet.name)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: OttavThemePaletteKey.text
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                    }
                }
                HostFormCaption {
                    text: qsTr("Ottavel found variables in this snippet. Fill them in, review the preview, then run it in the current terminal.")
                    font.pixelSize: 13
                }
            }

            HostFormSection {
                header: qsTr("Values")
                footer: qsTr("Raw substitution: values are inserted exactly as typed. Add quotes or escaping yourself when a value contains spaces or shell metacharacters.")

                Repeater {
                    model: promptModel.placeholderNames
                    ColumnLayout {
                        id: valueRow
                        required property int index
                        required property string modelData
                        Layout.fillWidth: true
                        spacing: 4

                        Label {
                            text: valueRow.modelData
                            textFormat: Text.PlainText
                            color: OttavThemePaletteKey.secondaryText
                            font.pixelSize: 12
                        }
                        HostFormTextField {
                            objectName: "valueField"
                            placeholderText: qsTr("Value for {{%1}}").arg(valueRow.modelData)
                            Accessible.name: valueRow.modelData
                            // The first field takes the keys once the sheet is up.
                            Component.onCompleted: if (valueRow.index === 0) forceActiveFocus()
                            text: promptModel.valueFor(valueRow.modelData)
                            onTextEdited: promptModel.setValue(valueRow.modelData, text)
                            onAccepted: page.submit()
                        }
                        HostFormWarning {
                            objectName: "valueNote"
                            visible: text !== ""
                            // Read again whenever a value changes.
                            text: promptModel.values && promptModel.valueNote(valueRow.modelData)
                        }
                    }
                }
            }

            HostFormSection {
                header: qsTr("Preview")
                footer: qsTr("Each non-empty line will be sent to the terminal and executed in order.")

                SnippetCommandText {
                    objectName: "preview"
                    text: promptModel.previewText
                }
            }

            Item {
                implicitHeight: 12
            }
        }
    }
}
