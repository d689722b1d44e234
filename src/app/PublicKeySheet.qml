import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// "SSH Public Key": one public-key line, selectable, with Copy and Save.
// Shows and hands out only the line it is given; "Done" reports `finished`,
// on which the presenter closes the sheet.
Page {
    id: page

    property alias publicKey: keySheet.publicKey
    // The name of the key, which "Save Public Key…" offers with ".pub".
    property alias keyName: keySheet.keyName
    readonly property PublicKeySheetModel sheetModel: keySheet
    // Why the last save failed; its alert shows while this is not empty.
    property string saveError
    signal finished()

    title: qsTr("SSH Public Key")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    PublicKeySheetModel {
        id: keySheet
        onSaveFailed: message => page.saveError = message
    }

    header: OttavSheetToolBar {
        title: page.title
        trailing: OttavToolButton {
            objectName: "doneButton"
            text: qsTr("Done")
            font.weight: Font.DemiBold
            onClicked: page.finished()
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
                header: qsTr("Public Key")
                footer: qsTr("Add this line to <tt>~/.ssh/authorized_keys</tt> on the server (one line, no breaks), then connect. The private key stays on this device and is stored in the system keyring for saved hosts or reusable keys.")
                footerFormat: Text.StyledText

                // The line wraps at phone width: the card takes the wrapped
                // height, which a layout would read from the one-line width.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: publicKeyText.contentHeight

                    TextEdit {
                        id: publicKeyText
                        objectName: "publicKeyText"
                        width: parent.width
                        text: keySheet.publicKey
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        selectByKeyboard: true
                        activeFocusOnTab: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: "monospace"
                        font.pixelSize: 12
                        color: OttavThemePaletteKey.text
                        selectionColor: OttavThemePaletteKey.accent
                        selectedTextColor: OttavThemePaletteKey.isDark ? "#000000" : "#FFFFFF"
                        Accessible.name: qsTr("Public key")
                    }
                }
            }

            HostFormSection {
                HostFormButton {
                    objectName: "copyPublicKeyButton"
                    text: keySheet.didCopy ? qsTr("Copied") : qsTr("Copy Public Key")
                    tone: keySheet.didCopy ? OttavCapsuleButtonStyle.Primary : OttavCapsuleButtonStyle.Secondary
                    onClicked: keySheet.copyPublicKey()
                }
                HostFormButton {
                    objectName: "savePublicKeyButton"
                    text: qsTr("Save Public Key\u2026")
                    tone: OttavCapsuleButtonStyle.Neutral
                    onClicked: saveDialog.open()
                }
            }
        }
    }

    PublicKeySaveDialog {
        id: saveDialog
        objectName: "publicKeySaveDialog"
        fileName: keySheet.fileName
        onAccepted: keySheet.savePublicKey(selectedFile)
    }

    HostFormAlert {
        title: qsTr("Couldn't Save Public Key")
        message: page.saveError
        onDismissed: page.saveError = ""
    }
}
