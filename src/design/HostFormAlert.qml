import QtQuick
import Ottavel

// An alert with one "OK" button, shown whenever `message` becomes
// non-empty. Closing it in any way reports `dismissed`, whose handler
// clears the message.
OttavAlert {
    id: alert

    signal dismissed()

    wanted: message !== ""
    onClosed: dismissed()
    defaultItem: okButton

    OttavCapsuleButtonStyle {
        id: okButton
        objectName: "alertOKButton"
        text: qsTr("OK")
        onClicked: alert.close()
    }
}
