import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// The name-conflict question, wherever it is asked (the browser, or the
// editor while it is open). Every way out answers: its buttons with their
// answers, anything else with Cancel.
OttavAlert {
    id: alert

    required property SFTPBrowserScreenModel screenModel
    // Whether this place asks the question now.
    property bool asking: true

    objectName: "conflictAlert"
    title: screenModel.conflictTitle
    message: screenModel.conflictMessage
    wanted: asking && screenModel.model !== null && screenModel.model.hasPendingConflict
    onClosed: if (wanted) screenModel.answerConflict("cancel")
    defaultItem: cancelButton

    OttavCapsuleButtonStyle {
        objectName: "conflictReplaceButton"
        visible: alert.screenModel.conflictReplaceTitle !== ""
        text: alert.screenModel.conflictReplaceTitle
        tone: OttavCapsuleButtonStyle.Destructive
        focusPolicy: Qt.TabFocus
        onClicked: alert.screenModel.answerConflict("replace")
    }
    OttavCapsuleButtonStyle {
        objectName: "conflictKeepBothButton"
        visible: alert.screenModel.conflictKeepBothTitle !== ""
        text: alert.screenModel.conflictKeepBothTitle
        tone: OttavCapsuleButtonStyle.Neutral
        focusPolicy: Qt.TabFocus
        onClicked: alert.screenModel.answerConflict("keepBoth")
    }
    OttavCapsuleButtonStyle {
        id: cancelButton
        objectName: "conflictCancelButton"
        text: qsTr("Cancel")
        // Drawn as the default: it is the one Return presses.
        tone: OttavCapsuleButtonStyle.Primary
        onClicked: alert.screenModel.answerConflict("cancel")
    }
}
