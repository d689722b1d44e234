import QtQuick
import Ottavel

// Said once at start-up when the system keyring cannot keep passwords and
// keys yet: what is missing and what to do. OK puts it away for the run.
OttavAlert {
    id: notice

    property bool dismissed: false

    objectName: "keyringNotice"
    title: qsTr("System Keyring Not Ready")
    message: check.advice
    wanted: message !== "" && !dismissed
    onClosed: dismissed = true
    defaultItem: okButton

    KeyringCheck {
        id: check
    }

    OttavCapsuleButtonStyle {
        id: okButton
        objectName: "keyringNoticeOK"
        text: qsTr("OK")
        tone: OttavCapsuleButtonStyle.Primary
        onClicked: notice.dismissed = true
    }
}
