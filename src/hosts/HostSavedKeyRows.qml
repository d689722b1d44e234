import QtQuick
import QtQuick.Layouts
import Ottavel

// The rows of a host that logs in with a reusable key: the key picker, the
// chosen key's algorithm and fingerprint, a copy of its public key, and the
// way into the key list.
ColumnLayout {
    id: rows

    required property HostCredentialsForm credentials
    readonly property int state: credentials.savedKeyState
    signal manageKeysRequested()

    Layout.fillWidth: true
    spacing: 8

    HostFormWarning {
        visible: rows.state === HostCredentialsForm.NoKeys
        text: qsTr("No reusable SSH keys found. Generate one in Settings > SSH Keys, or switch to Paste key for this host.")
    }
    HostFormPicker {
        objectName: "savedKeyPicker"
        visible: rows.state !== HostCredentialsForm.NoKeys
        title: qsTr("Saved key")
        options: rows.credentials.savedKeyOptions
        value: rows.credentials.keyIdentityID
        onPicked: value => rows.credentials.keyIdentityID = value
    }
    HostFormCaption {
        visible: rows.state === HostCredentialsForm.ChooseKey
        text: qsTr("Choose a saved key to reuse it for this host. The same key can be selected on multiple hosts.")
    }
    HostFormWarning {
        visible: rows.state === HostCredentialsForm.MissingKey
        text: qsTr("The selected key is no longer in Settings > SSH Keys. Choose another saved key or switch back to a per-host key.")
    }
    ColumnLayout {
        visible: rows.state === HostCredentialsForm.Selected
        Layout.fillWidth: true
        spacing: 6

        HostFormValueRow {
            title: qsTr("Algorithm")
            value: rows.credentials.selectedKeyAlgorithm
        }
        HostFormValueRow {
            visible: rows.credentials.selectedKeyFingerprint !== ""
            title: qsTr("Fingerprint")
            value: rows.credentials.selectedKeyFingerprint
            monospaced: true
        }
        HostFormButton {
            objectName: "copySavedKeyButton"
            text: qsTr("Copy Public Key")
            size: OttavCapsuleButtonStyle.Compact
            onClicked: rows.credentials.copySelectedKeyPublicKey()
        }
    }
    HostFormLinkRow {
        objectName: "manageKeysRow"
        symbol: "\u26B7"
        text: qsTr("Manage SSH Keys")
        onClicked: rows.manageKeysRequested()
    }
    HostFormCaption {
        text: qsTr("Private key material is read from the reusable key's system keyring entry. Password auth and legacy per-host private keys remain device-local under their host entries.")
    }
}
