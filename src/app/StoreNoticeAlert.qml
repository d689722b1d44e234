import QtQuick
import Ottavel

// Says what the stores set aside as unreadable or could not save, each once,
// as it happens (at start-up, the files set aside). OK puts the notices away.
OttavAlert {
    id: alert

    required property StoreNotices notices

    objectName: "storeNotice"
    title: notices.title
    message: notices.message
    wanted: message !== ""
    onClosed: notices.dismiss()
    defaultItem: okButton

    OttavCapsuleButtonStyle {
        id: okButton
        objectName: "storeNoticeOK"
        text: qsTr("OK")
        tone: OttavCapsuleButtonStyle.Primary
        onClicked: alert.notices.dismiss()
    }
}
