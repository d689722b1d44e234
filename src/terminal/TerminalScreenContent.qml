import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// The terminal screen below its toolbar: the terminal, the banners that
// take room of their own below it, and over it the stack of cards, the
// "Live" button and the target of the link under the pointer.
Item {
    id: content

    required property TerminalScreenModel screenModel
    readonly property alias terminalContainer: terminalContainer

    TerminalContainer {
        id: terminalContainer
        objectName: "terminalContainer"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: noTerminalBanner.visible ? noTerminalBanner.top
                                                 : sessionEndBanner.visible ? sessionEndBanner.top : parent.bottom
        anchors.bottomMargin: noTerminalBanner.visible || sessionEndBanner.visible ? 8 : 0
    }

    TerminalScreenSessionEndBanner {
        id: sessionEndBanner
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        screenModel: content.screenModel
        round: bannerRound
    }

    TerminalScreenNoTerminalBanner {
        id: noTerminalBanner
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: sessionEndBanner.visible ? sessionEndBanner.top : parent.bottom
        anchors.margins: 12
        screenModel: content.screenModel
        round: bannerRound
    }

    OttavCapsuleButtonStyle {
        objectName: "liveButton"

        readonly property bool shown: content.screenModel.isScrolledBack

        anchors.right: parent.right
        anchors.bottom: terminalContainer.bottom
        anchors.rightMargin: 14
        anchors.bottomMargin: 14 + (terminalContainer.hostView ? terminalContainer.hostView.bottomInset : 0)
        focusPolicy: Qt.NoFocus
        text: "\u2913  " + qsTr("Live")
        Accessible.name: qsTr("Live")
        tone: OttavCapsuleButtonStyle.Primary
        size: OttavCapsuleButtonStyle.Regular
        visible: shown || opacity > 0
        // Grows out of its centre and fades, with the style's spring.
        opacity: shown ? 1 : 0
        scale: shown ? (down ? pressedScale : 1) : 0.00001
        springResponse: 0.25
        dampingFraction: 0.85
        onClicked: content.screenModel.scrollToLiveEnd()
    }

    TerminalScreenOverlayStack {
        id: overlayStack
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        screenModel: content.screenModel
        round: bannerRound
    }

    // The target of the link under the pointer, like a browser's status
    // line, so it is seen before a Control+click opens it.
    Label {
        objectName: "linkTarget"
        readonly property var view: terminalContainer.hostView ? terminalContainer.hostView.terminalView : null
        anchors.left: parent.left
        anchors.bottom: terminalContainer.bottom
        anchors.leftMargin: 6
        // Above the key bar.
        anchors.bottomMargin: 6 + (terminalContainer.hostView ? terminalContainer.hostView.bottomInset : 0)
        width: Math.min(implicitWidth, parent.width - 12)
        visible: text !== ""
        text: view ? view.hoveredLink : ""
        textFormat: Text.PlainText
        wrapMode: Text.WrapAnywhere
        padding: 4
        color: OttavThemePaletteKey.text
        background: Rectangle {
            radius: 4
            color: Qt.alpha(OttavThemePaletteKey.surface, 0.92)
            border.width: 1
            border.color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.2)
        }
    }

    TerminalScreenBannerRound {
        id: bannerRound
        controller: content.screenModel.controller
        buttons: overlayStack.buttons.concat(noTerminalBanner.buttons, sessionEndBanner.buttons)
    }
}
