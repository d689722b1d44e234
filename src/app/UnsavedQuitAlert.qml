import QtQuick
import Ottavel

// Asks before the window closes while some changes could not be saved:
// Cancel (the default) keeps the app running, Quit Anyway closes it.
OttavAlert {
    id: alert

    required property StoreNotices notices
    property bool asked: false
    property bool quitConfirmed: false

    // The person chose to quit without the unsaved changes.
    signal quitChosen()

    // Whether the window may close now; asks first when changes would be
    // lost, which a last try to save them did not prevent.
    function allowsClose() {
        if (quitConfirmed || notices.saveBeforeQuit())
            return true
        asked = true
        return false
    }

    objectName: "unsavedQuitAlert"
    title: qsTr("Quit Without Saving?")
    message: notices.unsavedMessage
    wanted: asked
    onClosed: asked = false
    defaultItem: cancelButton

    OttavCapsuleButtonStyle {
        objectName: "unsavedQuitButton"
        text: qsTr("Quit Anyway")
        tone: OttavCapsuleButtonStyle.Neutral
        focusPolicy: Qt.TabFocus
        onClicked: {
            alert.quitConfirmed = true
            alert.asked = false
            alert.quitChosen()
        }
    }
    OttavCapsuleButtonStyle {
        id: cancelButton
        objectName: "unsavedQuitCancelButton"
        text: qsTr("Cancel")
        // Drawn as the default: it is the one Return presses.
        tone: OttavCapsuleButtonStyle.Primary
        onClicked: alert.asked = false
    }
}
