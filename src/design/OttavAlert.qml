import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Ottavel

// A centred alert over the whole window: a title, a message shown as plain
// text, and its buttons at the trailing end, Cancel last. It opens
// while `wanted` holds and closes when it no longer does; a close by Escape
// while still wanted is the owner's to answer (onClosed), with the safe
// answer. A press beside it does nothing: a question is answered by its
// own buttons alone. An alert that takes turns waits until those of the
// window wanted before it have closed.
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
    // Texts within the message shown apart, in the order they come there:
    // each on a line of its own, monospaced and never broken (fingerprints),
    // shrunk to fit a narrow alert rather than wrapped.
    property list<string> monospacedParts
    // The message cut at those parts: `text` and `isMonospaced` of each
    // piece, in order, without empty ones.
    readonly property var messagePieces: {
        const pieces = []
        let rest = message
        for (const part of monospacedParts) {
            const at = part !== "" ? rest.indexOf(part) : -1
            if (at < 0)
                continue
            pieces.push({ text: rest.slice(0, at).trim(), isMonospaced: false })
            pieces.push({ text: part, isMonospaced: true })
            rest = rest.slice(at + part.length)
        }
        pieces.push({ text: rest.trim(), isMonospaced: false })
        return pieces.filter(piece => piece.text !== "")
    }
    // Whether the owner's state asks for this alert now.
    property bool wanted
    // What has the keyboard each time the alert opens, with its ring when
    // the alert was opened by keys: the safe answer (Cancel where the other
    // choice removes, replaces or trusts something), or the field where
    // there is one. The popup's focus scope keeps whatever had the keyboard
    // last: a Tab to Delete and an Escape left Return on Delete the next
    // time.
    required property Item defaultItem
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
    closePolicy: Popup.CloseOnEscape
    onShowsChanged: shows ? open() : close()
    Component.onCompleted: if (shows) open()
    onAboutToShow: {
        keyboardReturn.remember()
        messageView.contentY = 0
        defaultItem.focus = true
    }
    onOpened: {
        const reason = OttavInputSource.fromKeyboard ? Qt.TabFocusReason : Qt.PopupFocusReason
        defaultItem.forceActiveFocus(reason)
        // It may have had the keyboard since the popup took it, with the
        // popup's reason: the ring follows the one given here.
        if (defaultItem.focusReason !== undefined)
            defaultItem.focusReason = reason
    }
    onClosed: keyboardReturn.giveBack()

    // An alert that opened before its window had the keyboard (at start-up)
    // was given it by nobody: the window's own root took it as the window
    // became active, Return and Escape did nothing, and the next click
    // anywhere only closed the alert. The alert takes the keyboard whenever
    // it is left with no item while the alert shows.
    readonly property Connections windowKeyboard: Connections {
        target: alert.parent ? alert.parent.Window.window : null
        function onActiveFocusItemChanged() {
            const window = alert.parent.Window.window
            const focused = window.activeFocusItem
            const content = window.contentItem
            if (alert.opened && (focused === null || focused === content || focused === content.parent))
                alert.forceActiveFocus(Qt.ActiveWindowFocusReason)
        }
    }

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
                Repeater {
                    model: alert.messagePieces

                    Label {
                        required property var modelData
                        required property int index

                        objectName: modelData.isMonospaced ? "alertMonospacedPart"
                                                           : index === 0 ? "alertMessage" : "alertMessageMore"
                        // The column by name: a message that changes (an
                        // error cleared as its alert closes) takes the old
                        // pieces out of the column before they go.
                        width: messageColumn.width
                        text: modelData.text
                        textFormat: Text.PlainText
                        wrapMode: modelData.isMonospaced ? Text.NoWrap : Text.Wrap
                        // Shrinks to fit rather than breaking the line.
                        fontSizeMode: modelData.isMonospaced ? Text.HorizontalFit : Text.FixedSize
                        minimumPixelSize: 8
                        font: modelData.isMonospaced ? Qt.font({ family: "monospace", pixelSize: 13 }) : alert.font
                        color: OttavThemePaletteKey.text
                    }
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
