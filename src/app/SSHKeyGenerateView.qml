import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// "Generate Key": a new Ed25519 key under a name, with a comment for its
// public-key line. Reports the new key by `generated`, then `finished`, on
// which the presenter closes the sheet; "Cancel" only finishes, once the
// person has agreed to lose what they typed.
Page {
    id: page

    required property SSHKeyStore keyStore
    readonly property SSHKeyGenerateModel form: generator
    signal generated(sshKeyIdentity identity)
    signal finished()
    readonly property DiscardChangesAlert unsavedChanges: discardQuestion

    title: qsTr("Generate Key")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    SSHKeyGenerateModel {
        id: generator
        keyStore: page.keyStore
        onCreated: identity => {
            page.generated(identity)
            page.finished()
        }
    }
    // The suggested name starts selected, so that typing replaces it.
    Component.onCompleted: {
        generator.prefillName()
        discardQuestion.takeFormAtStart()
        keyNameField.selectAll()
    }

    header: OttavSheetToolBar {
        title: page.title
        leading: OttavToolButton {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            onClicked: discardQuestion.requestClose("")
        }
        trailing: OttavToolButton {
            objectName: "generateButton"
            text: qsTr("Generate")
            font.weight: Font.DemiBold
            enabled: generator.canGenerate
            onClicked: generator.generate()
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
                header: qsTr("New ed25519 Key")
                footer: qsTr("The private key is created on this device and saved to the system keyring. The comment appears at the end of the public key so you can identify it in authorized_keys.")

                HostFormTextField {
                    id: keyNameField
                    objectName: "keyNameField"
                    placeholderText: qsTr("Key name")
                    inputMethodHints: Qt.ImhNoPredictiveText
                    text: generator.name
                    onTextEdited: generator.name = text
                    onAccepted: generator.generate()
                    Component.onCompleted: forceActiveFocus()
                }
                HostFormTextField {
                    objectName: "commentField"
                    placeholderText: qsTr("Public-key comment")
                    text: generator.comment
                    onTextEdited: generator.comment = text
                    onAccepted: generator.generate()
                }
            }
        }
    }

    HostFormAlert {
        title: qsTr("Couldn't Generate Key")
        message: generator.errorMessage
        onDismissed: generator.clearError()
    }

    DiscardChangesAlert {
        id: discardQuestion
        form: [generator.name, generator.comment]
        onDiscarded: page.finished()
    }
}
