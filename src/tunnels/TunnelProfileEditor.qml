import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The tunnel profile editor: a new profile for the host, or the saved one
// named by `existingProfileId`. Cancel closes without writing, once the
// person has agreed to lose what they changed; Save stores
// the profile and closes, or says why the file could not be written and
// stays open.
Page {
    id: page

    required property TunnelStore tunnelStore
    required property var host
    property string existingProfileId
    property var initialConfiguration: ({})
    readonly property TunnelProfileEditorModel editor: editorModel
    // The editor is done (saved or cancelled).
    signal finished()
    readonly property DiscardChangesAlert unsavedChanges: discardQuestion

    title: editorModel.title
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    TunnelProfileEditorModel {
        id: editorModel
        tunnelStore: page.tunnelStore
        host: page.host
        existingProfileId: page.existingProfileId
        initialConfiguration: page.initialConfiguration
        onSaved: page.finished()
    }
    Component.onCompleted: {
        editorModel.load()
        discardQuestion.takeFormAtStart()
        nameField.forceActiveFocus()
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

    OttavThemedScrollContent {
        id: scroll
        anchors.fill: parent
        implicitWidth: 360
        contentWidth: availableWidth

        ColumnLayout {
            x: 16
            width: scroll.availableWidth - 32
            spacing: 18

            // Return in any field saves, as Save does: a field passes the
            // key on once it has said it was accepted.
            Keys.onReturnPressed: if (editorModel.canSave) editorModel.save()
            Keys.onEnterPressed: if (editorModel.canSave) editorModel.save()

            Item {
                implicitHeight: 2
            }

            HostFormSection {
                header: qsTr("Profile")

                HostFormTextField {
                    id: nameField
                    objectName: "nameField"
                    placeholderText: qsTr("Name")
                    text: editorModel.name
                    onTextEdited: editorModel.name = text
                }
                HostFormValueRow {
                    title: qsTr("SSH Host")
                    value: editorModel.hostName
                }
            }

            HostFormSection {
                header: qsTr("Local Forward")
                footer: qsTr("Profiles store tunnel endpoints only. SSH credentials stay in the system keyring for the saved host.")

                HostFormTextField {
                    objectName: "localBindHostField"
                    placeholderText: qsTr("Local bind host")
                    text: editorModel.localBindHost
                    onTextEdited: editorModel.localBindHost = text
                }
                HostFormTextField {
                    objectName: "localPortField"
                    placeholderText: qsTr("Local port")
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: editorModel.localPortText
                    onTextEdited: editorModel.localPortText = text
                }
                HostFormTextField {
                    objectName: "remoteHostField"
                    placeholderText: qsTr("Remote host from SSH server")
                    text: editorModel.remoteHost
                    onTextEdited: editorModel.remoteHost = text
                }
                HostFormTextField {
                    objectName: "remotePortField"
                    placeholderText: qsTr("Remote port")
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: editorModel.remotePortText
                    onTextEdited: editorModel.remotePortText = text
                }
                TunnelSymbolLabel {
                    objectName: "validationMessage"
                    visible: editorModel.validationMessage !== ""
                    Layout.fillWidth: true
                    symbol: "exclamationmark.triangle"
                    text: editorModel.validationMessage
                }
            }

            HostFormSection {
                footer: qsTr("Saved for future multi-tunnel startup behavior. For now, start profiles manually from the Tunnels sheet.")

                HostFormSwitch {
                    objectName: "autoStartSwitch"
                    title: qsTr("Auto-start")
                    checked: editorModel.autoStart
                    onToggled: checked => editorModel.autoStart = checked
                }
            }

            Item {
                implicitHeight: 12
            }
        }
    }

    OttavAlert {
        objectName: "saveErrorAlert"
        title: qsTr("Couldn't Save Tunnel Profile")
        message: editorModel.saveErrorMessage
        wanted: editorModel.saveErrorMessage !== ""
        onClosed: editorModel.dismissSaveError()
        defaultItem: saveErrorOK

        OttavCapsuleButtonStyle {
            id: saveErrorOK
            text: qsTr("OK")
            onClicked: editorModel.dismissSaveError()
        }
    }

    DiscardChangesAlert {
        id: discardQuestion
        form: [editorModel.name, editorModel.localBindHost, editorModel.localPortText, editorModel.remoteHost,
               editorModel.remotePortText, editorModel.autoStart]
        onDiscarded: page.finished()
    }
}
