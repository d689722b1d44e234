import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The cards over the terminal's top rows, one under another as they show:
// the connecting and run-on-connect banners, the reconnect banner, the
// running upload and the clipboard's notice.
ColumnLayout {
    id: stack

    required property TerminalScreenModel screenModel
    required property TerminalScreenBannerRound round
    // Its banners' buttons on the round, top to bottom.
    readonly property var buttons: reconnectBanner.buttons.concat(uploadCard.buttons)

    // One place in the stack: slides in from the top and fades.
    component OverlaySlot: Item {
        id: slot

        property bool shown
        default property alias content: holder.data

        Layout.fillWidth: true
        // A card on its way out takes no keyboard.
        enabled: shown
        implicitHeight: holder.implicitHeight + 8
        visible: shown || opacity > 0
        opacity: shown ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
        }
        transform: Translate {
            y: slot.shown ? 0 : -slot.height
            Behavior on y {
                NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
            }
        }

        Item {
            id: holder
            x: 12
            y: 8
            width: slot.width - 24
            implicitHeight: childrenRect.height
        }
    }

    objectName: "overlayStack"
    spacing: 8

    OverlaySlot {
        objectName: "connectingSlot"
        shown: stack.screenModel.showsConnectingOverlay

        OttavLoadingBanner {
            objectName: "connectingBanner"
            width: parent.width
            title: stack.screenModel.connectingTitle
            detail: stack.screenModel.connectingDetail
            systemImage: "hourglass"
        }
    }

    OverlaySlot {
        objectName: "runOnConnectSlot"
        shown: stack.screenModel.snippets.showsRunOnConnectBanner

        OttavLoadingBanner {
            objectName: "runOnConnectBanner"
            width: parent.width
            title: stack.screenModel.snippets.runOnConnectTitle
            detail: stack.screenModel.snippets.runOnConnectDetail
            systemImage: "bolt.fill"
        }
    }

    OverlaySlot {
        objectName: "reconnectSlot"
        shown: stack.screenModel.showsReconnectBanner

        TerminalScreenReconnectBanner {
            id: reconnectBanner
            width: parent.width
            screenModel: stack.screenModel
            round: stack.round
        }
    }

    OverlaySlot {
        objectName: "uploadCardSlot"
        shown: stack.screenModel.isUploadingAttachment

        TerminalScreenUploadCard {
            id: uploadCard
            width: parent.width
            screenModel: stack.screenModel
            round: stack.round
        }
    }

    OverlaySlot {
        objectName: "noticeSlot"
        shown: stack.screenModel.notice !== ""

        TerminalScreenOverlayCard {
            objectName: "notice"
            width: parent.width

            contentItem: Label {
                text: stack.screenModel.notice
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: OttavThemePaletteKey.text
            }
        }
    }
}
