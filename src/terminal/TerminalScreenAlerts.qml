import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// The terminal screen's alerts: the session's end, an unknown host key, a
// tapped link and an upload's end. Each opens while the screen model asks
// for it and the screen may show popups.
Item {
    id: alerts

    required property TerminalScreenModel screenModel
    required property bool showsPopups
    required property bool isWorkspaceActive

    // Shown whichever session is selected: its message names the host, and
    // its answer ends this session alone.
    TerminalScreenAlert {
        objectName: "closeAlert"
        controller: alerts.screenModel.controller
        isWorkspaceActive: alerts.isWorkspaceActive
        title: qsTr("Disconnected")
        message: alerts.screenModel.closeAlertMessage
        monospacedParts: alerts.screenModel.closeAlertFingerprints
        wanted: alerts.screenModel.isCloseAlertDue && alerts.showsPopups
        // Every answer ends the session.
        closePolicy: Popup.NoAutoClose
        defaultItem: closeAlertOK

        OttavCapsuleButtonStyle {
            id: closeAlertOK
            objectName: "closeAlertOK"
            text: qsTr("OK")
            onClicked: alerts.screenModel.closeSession()
        }
    }

    OttavAlert {
        objectName: "hostKeyAlert"
        takesTurns: true
        title: qsTr("Unknown Host Key")
        message: alerts.screenModel.hostKeyAlertMessage
        monospacedParts: [alerts.screenModel.hostKeyFingerprint]
        // Whichever session is selected: the connection waits on the answer,
        // and a server allows only so long to sign in. Its message names
        // the host.
        wanted: alerts.screenModel.hasHostKeyPrompt && alerts.showsPopups
        // Closed by Escape while still asked for: the key is not trusted.
        onClosed: if (wanted) alerts.screenModel.hostKeyAlertDismissed()
        defaultItem: rejectHostKeyButton

        OttavCapsuleButtonStyle {
            objectName: "trustHostKeyButton"
            text: qsTr("Trust & Connect")
            tone: OttavCapsuleButtonStyle.Neutral
            // Reached with Tab only: a click never takes the keyboard from
            // the default, so Return trusts a key only once Tab has shown
            // the ring here.
            focusPolicy: Qt.TabFocus
            onClicked: alerts.screenModel.resolveHostKeyPrompt(true)
        }
        OttavCapsuleButtonStyle {
            id: rejectHostKeyButton
            objectName: "rejectHostKeyButton"
            text: qsTr("Cancel")
            // Drawn as the default: it is the one Return presses.
            tone: OttavCapsuleButtonStyle.Primary
            onClicked: alerts.screenModel.resolveHostKeyPrompt(false)
        }
    }

    TerminalScreenLinkAlert {
        screenModel: alerts.screenModel
        isWorkspaceActive: alerts.isWorkspaceActive
        wanted: alerts.screenModel.hasLinkPrompt && alerts.showsPopups && alerts.isWorkspaceActive
    }

    OttavAlert {
        objectName: "attachmentAlert"
        takesTurns: true
        title: alerts.screenModel.attachmentAlertTitle
        message: alerts.screenModel.attachmentAlertMessage
        wanted: alerts.screenModel.hasAttachmentAlert && alerts.showsPopups && alerts.isWorkspaceActive
        onClosed: if (wanted) alerts.screenModel.dismissAttachmentAlert()
        defaultItem: insertPathButton.visible ? insertPathButton : attachmentAlertOK

        // An upload's alert offers its paths to the shell, and OK only
        // closes it.
        OttavCapsuleButtonStyle {
            id: insertPathButton
            objectName: "insertPathButton"
            visible: alerts.screenModel.attachmentAlertPaths.length > 0
            text: qsTr("Insert Path")
            tone: OttavCapsuleButtonStyle.Primary
            onClicked: alerts.screenModel.insertAttachmentPaths()
        }
        OttavCapsuleButtonStyle {
            id: attachmentAlertOK
            objectName: "attachmentAlertOK"
            text: qsTr("OK")
            tone: alerts.screenModel.attachmentAlertPaths.length > 0 ? OttavCapsuleButtonStyle.Neutral
                                                                     : OttavCapsuleButtonStyle.Primary
            onClicked: alerts.screenModel.dismissAttachmentAlert()
        }
    }
}
