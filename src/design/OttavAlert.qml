import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Ottavel

// A centred alert over the whole window: a title, a message shown as plain
// text, and its buttons at the trailing end. It opens while `wanted` holds
// and closes when it no longer does; a close by Escape or a click outside
// while still wanted is the owner's to answer (onClosed). An alert that
// takes turns waits until those of the window wanted before it have closed.
//
// It is never taller than the window: a long message (a list of files)
// scrolls under the wheel, a drag, its scroll bar or the arrow and page keys,
// while the accessory and the buttons stay in view. Closing gives the
// keyboard back to whatever had it when the alert opened (a text editor in a
// sheet), unless a popup has taken it meanwhile; an owner's onClosed may
// still send it elsewhere.
Popup {
    id: alert

    property string title
    property string message
    // Text within the message shown apart, monospaced and never broken
    // across lines (a fingerprint).
    property string monospacedPart
    readonly property int monospacedAt: monospacedPart !== "" ? message.indexOf(monospacedPart) : -1
    readonly property var messageParts: monospacedAt >= 0
                                        ? [message.slice(0, monospacedAt).trim(),
                                           message.slice(monospacedAt + monospacedPart.length).trim()]
                                        : [message, ""]
    // Whether the owner's state asks for this alert now.
    property bool wanted
    // Whether it takes turns with the window's other alerts that do, so
    // that alerts raised together (by several sessions) come one at a time.
    property bool takesTurns: false
    readonly property OttavAlertTurn turn: OttavAlertTurn {
        wanted: alert.takesTurns && alert.wanted
        shown: alert.visible
    }
    readonly property bool shows: wanted && (!takesTurns || turn.granted)
    default property alias buttons: buttonRow.data
    // Items shown between the message and the buttons (a text field), each
    // as wide as the alert's text.
    property alias accessory: accessorySlot.data

    // Room kept between the alert and the window's top and bottom edges.
    readonly property real windowMargin: 24
    readonly property OttavKeyboardReturn keyboardReturn: OttavKeyboardReturn {
        popup: alert
    }

    readonly property OttavScrollKeys scrollKeys: OttavScrollKeys {
        flickable: messageView
    }

    parent: T.Overlay.overlay
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    width: Math.min(parent.width - 48, 420)
    height: Math.min(implicitHeight, Math.max(0, parent.height - 2 * windowMargin))
    padding: 20
    modal: true
    focus: true
    onShowsChanged: shows ? open() : close()
    Component.onCompleted: if (shows) open()
    onAboutToShow: {
        keyboardReturn.remember()
        messageView.contentY = 0
    }
    onClosed: keyboardReturn.giveBack()

    background: Rectangle {
        radius: 14
        color: OttavThemePaletteKey.elevatedSurface
        border.width: 1
        border.color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.2)
    }

    contentItem: ColumnLayout {
        spacing: 12

        // The keys reach here from the buttons and scroll the message; a
        // field in the accessory keeps its own.
        Keys.onPressed: event => alert.scrollKeys.handle(event)

        Flickable {
            id: messageView

            readonly property bool isScrollable: contentHeight > height + 1

            objectName: "alertMessageView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            Layout.minimumHeight: Math.min(contentHeight, 48)
            contentWidth: width
            contentHeight: messageColumn.implicitHeight
            clip: isScrollable
            interactive: isScrollable
            boundsBehavior: Flickable.StopAtBounds
            // In the alert's trailing padding, clear of the text.
            ScrollBar.vertical: OttavScrollBar {
                objectName: "alertScrollBar"
                parent: alert.background
                x: alert.width - alert.rightPadding + Math.round((alert.rightPadding - width) / 2)
                y: alert.topPadding + messageView.y
                height: messageView.height
            }

            Column {
                id: messageColumn
                width: messageView.width
                spacing: 12

                Label {
                    width: parent.width
                    text: alert.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: OttavThemePaletteKey.text
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "alertMessage"
                    width: parent.width
                    visible: text !== ""
                    text: alert.messageParts[0]
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: OttavThemePaletteKey.text
                }
                Label {
                    objectName: "alertMonospacedPart"
                    width: parent.width
                    visible: alert.monospacedAt >= 0
                    text: alert.monospacedPart
                    textFormat: Text.PlainText
                    wrapMode: Text.NoWrap
                    // Shrinks to fit rather than breaking the line.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 8
                    font.family: "monospace"
                    font.pixelSize: 13
                    color: OttavThemePaletteKey.text
                }
                Label {
                    width: parent.width
                    visible: text !== ""
                    text: alert.messageParts[1]
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: OttavThemePaletteKey.text
                }
            }
        }
        Item {
            id: accessorySlot
            Layout.fillWidth: true
            Layout.preferredHeight: childrenRect.height
            visible: children.length > 0
        }
        // Side by side at the trailing end when they fit in the alert's
        // width; otherwise one under the other, each as wide as the alert,
        // so that no title is cut short and no button leaves the alert.
        GridLayout {
            id: buttonRow

            readonly property real sideBySideWidth: {
                let total = 0
                let shown = 0
                for (let i = 0; i < children.length; ++i) {
                    if (!children[i].visible)
                        continue
                    total += children[i].implicitWidth
                    ++shown
                }
                return total + Math.max(0, shown - 1) * columnSpacing
            }
            readonly property bool stacked: sideBySideWidth > parent.width

            objectName: "alertButtons"
            Layout.alignment: Qt.AlignRight
            Layout.fillWidth: stacked
            columns: stacked ? 1 : Math.max(1, children.length)
            columnSpacing: 8
            rowSpacing: 8
            onStackedChanged: {
                for (let i = 0; i < children.length; ++i)
                    children[i].Layout.fillWidth = stacked
            }
        }
    }
}
