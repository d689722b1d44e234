import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The host editor: a new host, or a saved one handed over as `existingHost`.
// Cancel closes without writing, once the person has agreed to lose what
// they changed; Save stores the host and closes. Sits at
// the root of its sheet's StackView, onto which the accessory-key screen is
// pushed.
Page {
    id: page

    required property HostStore hostStore
    required property SSHKeyStore keyStore
    // A `host` value, or null for a new host.
    property var existingHost: null
    readonly property HostEditorModel editor: editorModel
    // The editor is done (saved or cancelled).
    signal finished()
    readonly property DiscardChangesAlert unsavedChanges: discardQuestion

    title: editorModel.title
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    HostEditorModel {
        id: editorModel
        store: page.hostStore
        keyStore: page.keyStore
        existingHost: page.existingHost
        onSaved: page.finished()
    }
    Component.onCompleted: {
        editorModel.load()
        discardQuestion.takeFormAtStart()
        // A new host is typed from its name on at once.
        if (!existingHost)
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

    Component {
        id: keyListScreen
        SSHKeyListView {
            keyStore: page.keyStore
        }
    }
    Component {
        id: accessoryKeysScreen
        HostTerminalAccessoryKeySelectionView {
            profile: editorModel.terminalProfile
        }
    }

    OttavThemedScrollContent {
        id: scroll
        anchors.fill: parent
        // The form takes the width it is given; sizing the page from the
        // form's width would loop.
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
                header: qsTr("Connection")

                HostFormTextField {
                    id: nameField
                    objectName: "nameField"
                    placeholderText: qsTr("Name")
                    text: editorModel.name
                    onTextEdited: editorModel.name = text
                }
                HostFormTextField {
                    objectName: "hostnameField"
                    placeholderText: qsTr("Hostname or Tailscale IP")
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    text: editorModel.hostname
                    onTextEdited: editorModel.hostname = text
                }
                HostFormTextField {
                    objectName: "portField"
                    placeholderText: qsTr("Port")
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: editorModel.port
                    onTextEdited: editorModel.port = text
                }
                HostFormTextField {
                    objectName: "usernameField"
                    placeholderText: qsTr("Username")
                    text: editorModel.username
                    onTextEdited: editorModel.username = text
                }
            }

            HostFormSection {
                header: qsTr("Jump Host")

                HostFormPicker {
                    objectName: "jumpHostPicker"
                    title: qsTr("Via jump host")
                    options: editorModel.jumpHostOptions
                    value: editorModel.jumpHostID
                    onPicked: value => editorModel.jumpHostID = value
                }
                HostFormCaption {
                    visible: !editorModel.hasSelectedJumpHost
                    text: qsTr("Choose another saved host to use as a bastion/jump host for terminal, SFTP, uploads, and tmux session management. A host cannot jump through itself.")
                }
                HostFormValueRow {
                    visible: editorModel.hasSelectedJumpHost
                    title: qsTr("Bastion")
                    value: editorModel.bastionText
                }
                HostFormCaption {
                    visible: editorModel.hasSelectedJumpHost
                    text: "\u21C4 " + qsTr("Terminal, SFTP/file uploads, and the tmux session manager will route through this saved jump host while keeping separate host-key trust for the bastion and target.")
                }
                HostFormWarning {
                    objectName: "jumpHostNote"
                    visible: editorModel.jumpHostNote !== ""
                    text: editorModel.jumpHostNote
                }
            }

            HostFormSection {
                header: qsTr("Organization")
                footer: qsTr("Groups create host-list sections; tags help search and appear as compact labels on each row.")

                HostFormSwitch {
                    objectName: "favoriteSwitch"
                    title: qsTr("Favorite")
                    symbol: editorModel.favorite ? "\u2605" : "\u2606"
                    checked: editorModel.favorite
                    onToggled: checked => editorModel.favorite = checked
                }
                HostFormTextField {
                    objectName: "groupField"
                    placeholderText: qsTr("Group (optional)")
                    text: editorModel.group
                    onTextEdited: editorModel.group = text
                }
                HostFormTextField {
                    objectName: "tagsField"
                    placeholderText: qsTr("Tags (comma-separated)")
                    text: editorModel.tags
                    onTextEdited: editorModel.tags = text
                }
            }

            HostCredentialsSection {
                editor: editorModel
                onManageKeysRequested: if (page.StackView.view) page.StackView.view.push(keyListScreen)
            }

            HostFormSection {
                header: qsTr("tmux")
                footer: editorModel.tmuxFooter
                // The footer marks the command as code; the session name in
                // it is escaped by the editor.
                footerFormat: Text.StyledText

                HostFormSwitch {
                    objectName: "attachTmuxSwitch"
                    title: qsTr("Attach to tmux on connect")
                    checked: editorModel.attachTmux
                    onToggled: checked => editorModel.attachTmux = checked
                }
                HostFormTextField {
                    objectName: "tmuxSessionField"
                    visible: editorModel.attachTmux
                    placeholderText: qsTr("Session name")
                    // A synced name may hold an override or controls: they
                    // show written out, and an edit replaces them.
                    text: OttavVisibleText.visible(editorModel.tmuxSessionName)
                    onTextEdited: editorModel.tmuxSessionName = text
                }
            }

            HostTerminalProfileSection {
                profile: editorModel.terminalProfile
                onChooseAccessoryKeys: if (page.StackView.view) page.StackView.view.push(accessoryKeysScreen)
            }

            HostFormSection {
                header: qsTr("Protection")
                footer: qsTr("When enabled, this host's stored password/key is guarded by local authentication on every connection. The credential also never leaves this device (no keyring sync or backup migration).")

                HostFormSwitch {
                    objectName: "requireAuthenticationSwitch"
                    title: qsTr("Require local authentication")
                    checked: editorModel.requireBiometrics
                    onToggled: checked => editorModel.requireBiometrics = checked
                }
                HostFormCaption {
                    objectName: "protectionCaption"
                    text: editorModel.protectionCaption
                }
            }

            HostFormSection {
                visible: !editorModel.isNewHost
                header: qsTr("Security")

                HostFormButton {
                    objectName: "forgetHostKeyButton"
                    visible: editorModel.hostKeyTrust === HostEditorModel.Trusted
                    text: qsTr("Forget Trusted Host Key")
                    tone: OttavCapsuleButtonStyle.Destructive
                    onClicked: editorModel.forgetTrustedHostKey()
                }
                HostFormCaption {
                    text: {
                        switch (editorModel.hostKeyTrust) {
                        case HostEditorModel.Trusted:
                            return qsTr("The server's host key is currently trusted. Forget it if the server was reinstalled or its key legitimately changed \u2014 you'll be asked to trust the new key on the next connection.")
                        case HostEditorModel.Checking:
                            return qsTr("Checking the trusted host key\u2026")
                        case HostEditorModel.Unknown:
                            return qsTr("The trusted host key could not be checked: the system keyring is locked or unavailable.")
                        default:
                            return qsTr("No host key trusted yet. You'll verify the server's fingerprint the first time you connect.")
                        }
                    }
                }
            }

            Item {
                implicitHeight: 12
            }
        }
    }

    // The public-key line of a key just generated or saved as reusable, or
    // of the host's own key on Show Public Key.
    OttavSheet {
        id: publicKeySheet
        objectName: "editorPublicKeySheet"
        onClosed: editorModel.showPublicKeySheet = false
        content: Component {
            PublicKeySheet {
                publicKey: editorModel.credentials.generatedPublicKey
                // The key is this host's own.
                keyName: editorModel.name
                onFinished: publicKeySheet.close()
            }
        }
    }
    Connections {
        target: editorModel
        function onPublicKeySheetChanged() {
            if (editorModel.showPublicKeySheet)
                publicKeySheet.present()
        }
    }

    HostFormAlert {
        title: editorModel.errorTitle
        message: editorModel.errorMessage
        onDismissed: editorModel.clearError()
    }

    // What the person set in the form; a secret as whether it changes.
    function secretChanges(secret) {
        return (secret.mode === EditedSecret.Input && secret.hasValue) || secret.mode === EditedSecret.Removed
               || secret.mode === EditedSecret.Generated
    }
    DiscardChangesAlert {
        id: discardQuestion
        form: [editorModel.name, editorModel.hostname, editorModel.port, editorModel.username,
               editorModel.jumpHostID, editorModel.favorite, editorModel.group, editorModel.tags,
               editorModel.attachTmux, editorModel.tmuxSessionName, editorModel.requireBiometrics,
               editorModel.credentials.authMethod, editorModel.credentials.privateKeySource,
               editorModel.credentials.keyIdentityID, page.secretChanges(editorModel.credentials.password),
               page.secretChanges(editorModel.credentials.privateKey),
               editorModel.terminalProfile.terminalProfileThemeID,
               editorModel.terminalProfile.useCustomTerminalFontSize,
               editorModel.terminalProfile.terminalProfileFontSize,
               editorModel.terminalProfile.terminalProfileScrollbackLines,
               editorModel.terminalProfile.useCustomTerminalAccessoryKeys,
               editorModel.terminalProfile.terminalProfileAccessoryKeys]
        onDiscarded: page.finished()
    }
}
