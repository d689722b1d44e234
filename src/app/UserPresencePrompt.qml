import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// The in-app stand-in for local authentication: while a protected secret's
// read waits for the person, this asks them to confirm with the reader's
// reason, drawn as every other alert. Cancel is the default (Return and
// Escape cancel); only a press on Confirm lets the secret out.
OttavAlert {
    id: prompt

    // The question to show; null shows nothing.
    property InAppUserPresence presence: null

    objectName: "presencePrompt"
    title: qsTr("Confirm It's You")
    message: presence ? presence.reason : ""
    // Follows the question exactly, also from one queued question to the
    // next: the alert never closes itself.
    wanted: presence !== null && presence.isAsking
    closePolicy: Popup.NoAutoClose
    defaultItem: cancelButton

    OttavCapsuleButtonStyle {
        objectName: "presenceConfirm"
        text: qsTr("Confirm")
        tone: OttavCapsuleButtonStyle.Neutral
        onClicked: prompt.presence.answer(true)
        Keys.onEscapePressed: cancelButton.clicked()
    }
    OttavCapsuleButtonStyle {
        id: cancelButton

        objectName: "presenceCancel"
        text: qsTr("Cancel")
        // Drawn as the default: it is the one Return presses.
        tone: OttavCapsuleButtonStyle.Primary
        onClicked: prompt.presence.dismiss()
        Keys.onEscapePressed: clicked()
    }
}
