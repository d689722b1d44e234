import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// "SSH Keys": the reusable keys, pushed onto the stack of the screen that
// opens it (the host editor, the settings sheet). Generates and imports keys
// in sheets of their own, shows a new key's public key once its creating
// sheet has closed, and deletes a key only after "Delete SSH Key?".
Page {
    id: page

    required property SSHKeyStore keyStore
    readonly property SSHKeyListModel listModel: keyList
    // The key whose line "Save Public Key…" is writing, and why that failed.
    property string savingKeyID
    property string saveError

    title: qsTr("SSH Keys")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    SSHKeyListModel {
        id: keyList
        keyStore: page.keyStore
        hostStore: OttavelApp.hostStore
        onSaveFailed: message => page.saveError = message
        onPresentationChanged: if (isPresentingPublicKey) publicKeySheet.present()
    }

    header: OttavSheetToolBar {
        title: page.title
        leading: OttavIconButtonStyle {
            objectName: "backButton"
            visible: page.StackView.index > 0
            text: "\u2039"
            Accessible.name: qsTr("Back")
            onClicked: page.StackView.view.pop()
        }
        trailing: OttavIconButtonStyle {
            objectName: "addKeyButton"
            tone: OttavIconButtonStyle.Accent
            size: 34
            text: "+"
            Accessible.name: qsTr("Add SSH Key")
            // Its trailing edge under the button's, so it opens inside the sheet.
            onClicked: addMenu.popup(this, width - addMenu.width, height)

            OttavMenu {
                id: addMenu
                MenuItem {
                    objectName: "generateKeyItem"
                    text: qsTr("Generate ed25519 Key")
                    onTriggered: generateSheet.present()
                }
                MenuItem {
                    objectName: "importKeyItem"
                    text: qsTr("Import Private Key")
                    onTriggered: importSheet.present()
                }
            }
        }
    }

    OttavListView {
        id: list
        objectName: "keyListView"
        anchors.fill: parent
        anchors.topMargin: 8
        visible: !keyList.isEmpty
        model: keyList
        spacing: 2

        delegate: OttavSwipeRow {
            id: entry

            required property int index
            required property string keyId
            required property string name
            required property string algorithm
            required property string fingerprint
            required property string createdText
            required property bool copied

            objectName: "keyRow"
            width: list.width
            leftPadding: 16
            rightPadding: 16
            topPadding: 6
            bottomPadding: 6
            Accessible.name: entry.name
            // Rows answer the keyboard: Delete asks to delete, the Menu key
            // and Shift+F10 open the context menu.
            activeFocusOnTab: true
            Keys.onDeletePressed: keyList.requestDeletion(entry.keyId)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier)) {
                    contextMenu.popup(entry, 16, entry.height / 2)
                    event.accepted = true
                }
            }

            // The row with the keyboard shows the ring, as every control
            // does; one that took it from a tap shows none until a key.
            // Held by a property, round the whole row: as a child it would
            // go into the row's content, whose height it would then follow.
            readonly property OttavFocusRing focusRing: OttavFocusRing {
                objectName: "keyFocusRing"
                parent: entry
                outset: -2
                radius: 10
                visible: entry.activeFocus && OttavInputSource.fromKeyboard
            }

            SSHKeyIdentityRow {
                width: parent.width
                name: entry.name
                algorithm: entry.algorithm
                fingerprint: entry.fingerprint
                createdText: entry.createdText
                copied: entry.copied
                onCopyRequested: keyList.copyPublicKey(entry.keyId)
                onShowRequested: keyList.showPublicKey(entry.keyId)
                onSaveRequested: page.savePublicKey(entry.keyId)
            }

            trailing: Row {
                height: parent.height
                HostSwipeAction {
                    objectName: "deleteSwipeAction"
                    text: qsTr("Delete")
                    tint: OttavThemePaletteKey.red
                    onTriggered: {
                        entry.close()
                        keyList.requestDeletion(entry.keyId)
                    }
                }
            }

            onMenuRequested: position => contextMenu.popup(entry, position.x, position.y)

            OttavMenu {
                id: contextMenu
                objectName: "keyContextMenu"
                MenuItem {
                    text: qsTr("Copy Public Key")
                    onTriggered: keyList.copyPublicKey(entry.keyId)
                }
                MenuItem {
                    text: qsTr("View Public Key")
                    onTriggered: keyList.showPublicKey(entry.keyId)
                }
                MenuItem {
                    text: qsTr("Delete Key")
                    palette.windowText: OttavThemePaletteKey.red
                    onTriggered: keyList.requestDeletion(entry.keyId)
                }
            }
        }

        footer: HostFormCaption {
            x: 16
            width: list.width - 32
            topPadding: 8
            bottomPadding: 16
            text: qsTr("Only public metadata is listed here. Private keys are stored in the system keyring under each key ID and are never written to JSON or the synced cloud folder.")
        }
    }

    // There are no keys yet.
    ColumnLayout {
        objectName: "noKeysPlaceholder"
        visible: keyList.isEmpty
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        spacing: 8

        OttavSymbol {
            Layout.alignment: Qt.AlignHCenter
            name: "key.horizontal"
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 40
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("No SSH Keys")
            color: OttavThemePaletteKey.text
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Generate a reusable ed25519 key or import an existing OpenSSH private key, then copy its public key to each server's authorized_keys file.")
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 15
        }
    }

    function savePublicKey(keyID) {
        page.savingKeyID = keyID
        saveDialog.fileName = keyList.publicKeyFileName(keyID)
        saveDialog.open()
    }

    PublicKeySaveDialog {
        id: saveDialog
        objectName: "keySaveDialog"
        onAccepted: keyList.savePublicKey(page.savingKeyID, selectedFile)
    }

    // The creating sheets: a key they made is shown once they have closed,
    // however they closed.
    OttavSheet {
        id: generateSheet
        objectName: "generateKeySheet"
        onClosed: keyList.presentPendingPublicKey()
        content: Component {
            SSHKeyGenerateView {
                keyStore: page.keyStore
                onGenerated: identity => keyList.queuePublicKeyPresentation(identity)
                onFinished: generateSheet.close()
            }
        }
    }
    OttavSheet {
        id: importSheet
        objectName: "importKeySheet"
        onClosed: keyList.presentPendingPublicKey()
        content: Component {
            SSHKeyImportView {
                keyStore: page.keyStore
                onImported: identity => keyList.queuePublicKeyPresentation(identity)
                onFinished: importSheet.close()
            }
        }
    }
    OttavSheet {
        id: publicKeySheet
        objectName: "listPublicKeySheet"
        onClosed: keyList.dismissPublicKey()
        content: Component {
            PublicKeySheet {
                publicKey: keyList.presentedPublicKey
                keyName: keyList.presentedKeyName
                onFinished: publicKeySheet.close()
            }
        }
    }

    OttavAlert {
        objectName: "deleteConfirmation"
        title: qsTr("Delete SSH Key?")
        message: keyList.deletionMessage
        wanted: keyList.isConfirmingDeletion
        onClosed: keyList.cancelDeletion()
        defaultItem: cancelDeleteButton

        OttavCapsuleButtonStyle {
            objectName: "confirmDeleteButton"
            tone: OttavCapsuleButtonStyle.Destructive
            text: keyList.deletionButtonTitle
            onClicked: keyList.confirmDeletion()
        }
        OttavCapsuleButtonStyle {
            id: cancelDeleteButton
            objectName: "cancelDeleteButton"
            tone: OttavCapsuleButtonStyle.Neutral
            text: qsTr("Cancel")
            onClicked: keyList.cancelDeletion()
        }
    }

    HostFormAlert {
        title: qsTr("Couldn't Delete Key")
        message: keyList.deletionError
        onDismissed: keyList.clearDeletionError()
    }
    HostFormAlert {
        title: qsTr("Couldn't Save Public Key")
        message: page.saveError
        onDismissed: page.saveError = ""
    }
}
