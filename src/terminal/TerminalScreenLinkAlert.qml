import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A link tapped on a touch screen: its whole target first, then Open or
// Cancel. Cancel is the default; Open is reached with Tab only, so Return
// opens a link only once Tab has shown the ring on Open.
TerminalScreenAlert {
    id: alert

    required property TerminalScreenModel screenModel

    objectName: "linkAlert"
    title: qsTr("Open Link?")
    controller: screenModel.controller
    onClosed: if (alert.wanted) alert.screenModel.dismissLinkPrompt()
    defaultItem: cancelLinkButton

    accessory: Flickable {
        objectName: "linkAlertTarget"
        width: parent.width
        // A long address scrolls rather than growing past the window.
        height: Math.min(linkTargetText.implicitHeight, 160)
        contentHeight: linkTargetText.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Always shown while there is more, so the rest is not missed.
        ScrollBar.vertical: ScrollBar {
            policy: parent.contentHeight > parent.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        Label {
            id: linkTargetText
            objectName: "linkAlertTargetText"
            width: parent.width
            // Clear of the scroll bar.
            rightPadding: 10
            text: alert.screenModel.linkPromptTarget
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            font.family: "monospace"
            font.pixelSize: 13
            color: OttavThemePaletteKey.text
        }
    }

    OttavCapsuleButtonStyle {
        objectName: "openLinkButton"
        text: qsTr("Open")
        tone: OttavCapsuleButtonStyle.Neutral
        focusPolicy: Qt.TabFocus
        onClicked: alert.screenModel.openPromptedLink()
    }
    OttavCapsuleButtonStyle {
        id: cancelLinkButton
        objectName: "cancelLinkButton"
        text: qsTr("Cancel")
        // Drawn as the default: it is the one Return presses.
        tone: OttavCapsuleButtonStyle.Primary
        onClicked: alert.screenModel.dismissLinkPrompt()
    }
}
