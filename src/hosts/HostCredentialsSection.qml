import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The host editor's "Authentication" section. Stored secrets are never
// shown: the section says that one is stored (a key with its type and
// fingerprint) and offers to replace or remove it. What is typed or pasted
// goes straight to the editor.
HostFormSection {
    id: section

    required property HostEditorModel editor
    readonly property HostCredentialsForm credentials: editor.credentials
    readonly property EditedSecret password: credentials.password
    readonly property EditedSecret privateKey: credentials.privateKey
    readonly property bool usesPrivateKey: credentials.authMethod === "privateKey"
    readonly property bool usesSavedKey: usesPrivateKey && credentials.privateKeySource === "savedKey"

    // "Manage SSH Keys" was chosen: the editor pushes the key list.
    signal manageKeysRequested()

    header: qsTr("Authentication")

    HostFormPicker {
        objectName: "authMethodPicker"
        title: qsTr("Method")
        options: [{ value: "password", title: qsTr("Password") },
                  { value: "privateKey", title: qsTr("Private Key") }]
        value: section.credentials.authMethod
        onPicked: value => section.credentials.authMethod = value
    }

    // Password
    ColumnLayout {
        visible: !section.usesPrivateKey
        Layout.fillWidth: true
        spacing: 8

        HostStoredSecretRows {
            secret: section.password
            storedText: qsTr("A password is stored for this host in the system keyring.")
            removedText: qsTr("The stored password will be removed when you save.")
            loadingText: qsTr("Reading the stored password\u2026")
            unreadableText: qsTr("The stored password could not be read.")
            keepTitle: qsTr("Keep Stored Password")
            onRetry: section.credentials.retryReading()
        }
        HostFormTextField {
            id: passwordField
            objectName: "passwordField"
            visible: section.password.mode === EditedSecret.Input
            placeholderText: section.password.hasStoredValue ? qsTr("New password") : qsTr("Password")
            echoMode: TextInput.Password
            onTextChanged: section.password.setNewValue(text)
        }
    }

    // Private key
    ColumnLayout {
        visible: section.usesPrivateKey
        Layout.fillWidth: true
        spacing: 8

        HostFormPicker {
            objectName: "keySourcePicker"
            title: qsTr("Key source")
            options: section.credentials.availableKeySources
            value: section.credentials.privateKeySource
            onPicked: value => section.credentials.privateKeySource = value
        }

        HostSavedKeyRows {
            visible: section.usesSavedKey
            credentials: section.credentials
            onManageKeysRequested: section.manageKeysRequested()
        }

        ColumnLayout {
            visible: !section.usesSavedKey
            Layout.fillWidth: true
            spacing: 8

            HostStoredSecretRows {
                secret: section.privateKey
                storedText: qsTr("A private key is stored for this host in the system keyring.")
                generatedText: qsTr("A new key was generated. It is stored with the host when you save; install its public key on the server.")
                removedText: qsTr("The stored key and its passphrase will be removed when you save.")
                loadingText: qsTr("Reading the stored key\u2026")
                unreadableText: qsTr("The stored key could not be read.")
                keepTitle: qsTr("Keep Stored Key")
                onRetry: section.credentials.retryReading()

                // What the key in force is: stored, generated or pasted.
                ColumnLayout {
                    visible: section.credentials.perHostKeyType !== "" && section.privateKey.mode !== EditedSecret.Removed
                    Layout.fillWidth: true
                    spacing: 6

                    HostFormValueRow {
                        title: qsTr("Key")
                        value: section.credentials.perHostKeyIsEncrypted
                               ? qsTr("%1 (encrypted)").arg(section.credentials.perHostKeyType)
                               : section.credentials.perHostKeyType
                    }
                    HostFormValueRow {
                        visible: value !== ""
                        title: qsTr("Fingerprint")
                        value: section.credentials.perHostKeyFingerprint
                        monospaced: true
                    }
                }
                // The key's halves are checked as the key list's import
                // checks them; a key that fails is not saved.
                HostFormCaption {
                    objectName: "perHostKeyCheckCaption"
                    visible: text !== "" && section.privateKey.mode !== EditedSecret.Removed
                    text: section.credentials.perHostKeyCheckText
                }
                HostFormWarning {
                    objectName: "perHostKeyProblem"
                    visible: text !== "" && section.privateKey.mode !== EditedSecret.Removed
                    text: section.credentials.perHostKeyProblem
                }
            }

            // A column, not a column layout: the caption's height follows
            // its wrapping at once, so the box and the passphrase field below
            // it never keep the places of a stale line count (they lay under
            // Generate Per-Host Key, which took their clicks).
            Column {
                id: keyInput
                visible: section.privateKey.mode === EditedSecret.Input
                Layout.fillWidth: true
                spacing: 8

                HostFormCaption {
                    width: keyInput.width
                    text: qsTr("Private Key (OpenSSH / ed25519 or RSA)")
                }
                PrivateKeyTextArea {
                    id: keyArea
                    width: keyInput.width
                    onTextChanged: section.privateKey.setNewValue(text)
                }
                HostFormTextField {
                    id: passphraseField
                    objectName: "passphraseField"
                    width: keyInput.width
                    placeholderText: qsTr("Key passphrase (optional)")
                    echoMode: TextInput.Password
                    onTextChanged: section.privateKey.setNewCompanion(text)
                }
            }
            // Why Save stays off: a host that signs in with its own key is
            // saved with one.
            HostFormCaption {
                objectName: "perHostKeyMissing"
                visible: section.credentials.isPerHostKeyMissing
                text: qsTr("A private key is needed to save this host: paste one or generate one.")
            }

            ColumnLayout {
                visible: section.privateKey.mode !== EditedSecret.Loading
                         && section.privateKey.mode !== EditedSecret.Unreadable
                Layout.fillWidth: true
                spacing: 8

                HostFormButton {
                    objectName: "generateKeyButton"
                    text: qsTr("Generate Per-Host Key")
                    onClicked: section.editor.generatePerHostKey()
                }
                HostFormButton {
                    objectName: "showPublicKeyButton"
                    visible: section.credentials.perHostPublicKey !== ""
                    text: qsTr("Show Public Key")
                    tone: OttavCapsuleButtonStyle.Neutral
                    onClicked: section.editor.showPerHostPublicKey()
                }
                HostFormButton {
                    objectName: "saveReusableKeyButton"
                    text: qsTr("Save as Reusable Key")
                    enabled: section.privateKey.hasValue && !section.credentials.isImportingKey
                    onClicked: section.editor.saveAsReusableKey()
                }
                HostFormCaption {
                    text: qsTr("Per-host keys are stored only under this host's system keyring entry. Use Save as Reusable Key to convert the pasted key into a global identity, select it for this host, and reuse it elsewhere.")
                }
            }
        }
    }

    // A replaced or generated secret empties what was typed before.
    Connections {
        target: section.password
        function onInputCleared() { passwordField.clear() }
    }
    Connections {
        target: section.privateKey
        function onInputCleared() {
            keyArea.clear()
            passphraseField.clear()
        }
    }

    HostFormAlert {
        title: qsTr("Key Import Failed")
        message: section.credentials.keyImportErrorMessage
        onDismissed: section.credentials.clearKeyImportError()
    }
}
