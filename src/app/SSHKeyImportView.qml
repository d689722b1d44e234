import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// "Import Key": an OpenSSH private key typed, pasted or read from a file,
// with its name and optional passphrase. Reports the new key by `imported`,
// then `finished`, on which the presenter closes the sheet; "Cancel" only
// finishes, once the person has agreed to lose what they typed. A failure shows in "Import Failed" with every field kept. The
// key text and the passphrase go with the sheet's model when it closes.
Page {
    id: page

    required property SSHKeyStore keyStore
    readonly property SSHKeyImportModel form: importer
    signal imported(sshKeyIdentity identity)
    signal finished()
    readonly property DiscardChangesAlert unsavedChanges: discardQuestion

    title: qsTr("Import Key")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    SSHKeyImportModel {
        id: importer
        keyStore: page.keyStore
        onCreated: identity => {
            page.imported(identity)
            page.finished()
        }
    }
    Component.onCompleted: {
        importer.prefillName()
        discardQuestion.takeFormAtStart()
    }
    // The key text goes into the field by assignment, not by a binding: the
    // field makes its own line ends of CR LF and line separators as it takes
    // a text, and its change would feed the binding that set it.
    Connections {
        target: importer
        function onPrivateKeyChanged() {
            if (keyArea.text !== importer.privateKey)
                keyArea.text = importer.privateKey
        }
    }

    header: OttavSheetToolBar {
        title: page.title
        leading: OttavToolButton {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            onClicked: discardQuestion.requestClose("")
        }
        trailing: OttavToolButton {
            objectName: "importButton"
            text: qsTr("Import")
            font.weight: Font.DemiBold
            enabled: importer.canImport
            onClicked: importer.performImport()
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
                header: qsTr("Imported Key")
                footer: qsTr("Ottavel imports ed25519 and RSA OpenSSH private keys. Private key material and the optional passphrase are stored in the system keyring; only public metadata is written to JSON.")

                HostFormTextField {
                    objectName: "keyNameField"
                    placeholderText: qsTr("Key name")
                    inputMethodHints: Qt.ImhNoPredictiveText
                    text: importer.name
                    onTextEdited: importer.name = text
                    Component.onCompleted: forceActiveFocus()
                }
                HostFormTextField {
                    objectName: "passphraseField"
                    placeholderText: qsTr("Key passphrase (if encrypted)")
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    text: importer.passphrase
                    onTextEdited: importer.passphrase = text
                }
            }

            HostFormSection {
                header: qsTr("OpenSSH Private Key")
                footer: qsTr("The key should begin with \u201C-----BEGIN OPENSSH PRIVATE KEY-----\u201D. After import, Ottavel derives the public key for copy/share and never displays the private key again.")

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    OttavCapsuleButtonStyle {
                        objectName: "pasteButton"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        size: OttavCapsuleButtonStyle.Compact
                        tone: OttavCapsuleButtonStyle.Secondary
                        text: qsTr("Paste")
                        onClicked: importer.pasteFromClipboard()
                    }
                    OttavCapsuleButtonStyle {
                        objectName: "chooseFileButton"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        size: OttavCapsuleButtonStyle.Compact
                        tone: OttavCapsuleButtonStyle.Neutral
                        text: qsTr("Choose File")
                        onClicked: keyFileDialog.open()
                    }
                }
                PrivateKeyTextArea {
                    id: keyArea
                    Layout.fillWidth: true
                    minimumAreaHeight: 180
                    onTextChanged: importer.privateKey = text
                }
            }
        }
    }

    OttavFileDialog {
        id: keyFileDialog
        objectName: "keyFileDialog"
        title: qsTr("Choose Private Key")
        fileMode: OttavFileDialogModel.OpenFile
        folder: importer.pickFolder
        // Keys often live in dot folders.
        showHidden: true
        onAccepted: importer.pickFile(selectedFile)
    }

    HostFormAlert {
        title: qsTr("Import Failed")
        message: importer.errorMessage
        onDismissed: importer.clearError()
    }

    DiscardChangesAlert {
        id: discardQuestion
        // The key and its passphrase as whether they are typed.
        form: [importer.name, importer.privateKey !== "", importer.passphrase !== ""]
        onDiscarded: page.finished()
    }
}
