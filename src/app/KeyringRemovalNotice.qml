import QtQuick
import Ottavel

// Says which deleted hosts' secrets the system keyring kept, as a removal
// meets them. OK puts the notice away; the secrets stay listed for removal.
OttavAlert {
    id: alert

    required property KeyringRemovals removals

    objectName: "keyringRemovalNotice"
    title: qsTr("Secrets Not Removed")
    message: removals.message
    wanted: message !== ""
    onClosed: removals.dismiss()
    defaultItem: okButton

    OttavCapsuleButtonStyle {
        id: okButton
        objectName: "keyringRemovalNoticeOK"
        text: qsTr("OK")
        tone: OttavCapsuleButtonStyle.Primary
        onClicked: alert.removals.dismiss()
    }
}
