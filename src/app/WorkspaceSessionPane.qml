import QtQuick
import Ottavel

// The pane of one open session. It exists from the session's opening to
// its closing, whatever is selected, so the terminal screen inside keeps
// its connection and its output; a hidden pane keeps the full size of the
// area (its terminal keeps its columns and rows) and is only made
// invisible and untouchable.
Item {
    id: pane

    // The whole ActiveTerminalSession value, and the parts the pane reads.
    required property var session
    required property string sessionID
    required property string title
    required property string status
    // WorkspacePanePlacement values: where the pane shows, and where it is
    // laid out (a hidden pane of a split keeps its half).
    required property int placement
    required property int framePlacement
    // The session is the selected one: its terminal screen is the active one.
    required property bool isSelected
    required property string paneLabel
    // Where the frame placement puts the pane in the workspace area.
    required property rect frame
    // A split half shows its focus badge; a short window leaves it out,
    // and the pane's border alone says which half has the focus. So does a
    // pane where the badge would take the terminal's key bar: the badge
    // gives way first.
    property bool showsBadge: true

    // The terminal screen's reports, and the user's taps on the pane.
    signal closeRequested()
    // A quit that waited for this session's upload to end may go on.
    signal quitAllowed()
    signal statusReported(string newStatus)
    signal titleReported(string newTitle)
    // The session's connection waits on the person's answer, or no longer.
    signal awaitingAnswerReported(bool awaiting)
    signal focusRequested()
    // The terminal's palette asked for another tab or pane.
    signal workspaceActionRequested(string action)

    readonly property bool isVisiblePane: placement !== WorkspacePanePlacement.Hidden
    readonly property bool isSplitHalf: framePlacement === WorkspacePanePlacement.Leading
                                        || framePlacement === WorkspacePanePlacement.Trailing
    // The focus badge's inset from the pane's edges, and the strip under the
    // terminal screen that holds it: the badge covers no cells, no prompt
    // and no keys of the key bar.
    readonly property real badgeInset: 12
    readonly property real badgeRoom: badge.implicitHeight + 2 * badgeInset
    readonly property real badgeStripHeight: badge.visible ? badgeRoom : 0
    // A split half's border, and the room kept for it round the terminal
    // screen: the border lies outside the cells. The room is that of the
    // focused half's wider border in both halves, so that moving the focus
    // resizes no terminal.
    readonly property real focusedBorderWidth: 2
    readonly property real borderRoom: isSplitHalf ? focusedBorderWidth : 0
    // Whether the terminal keeps its key bar with the badge's strip under
    // it; reckoned from the pane's height, which the badge does not change.
    readonly property bool badgeLeavesBar: !terminalScreen.item
                                           || height - borderRoom - badgeRoom >= terminalScreen.item.heightWithKeyBar

    // A question of the session's connection is up (it shows whichever tab
    // is in front).
    readonly property bool isAwaitingAnswer: terminalScreen.item !== null
                                             && terminalScreen.item.screenModel.hasHostKeyPrompt
    onIsAwaitingAnswerChanged: pane.awaitingAnswerReported(isAwaitingAnswer)

    function focusTerminal() {
        terminalScreen.item.screenModel.controller.focus()
    }
    // The tab's close: the session closes, once its unsaved file edits (if
    // any) are discarded; closeRequested follows. False while it asks.
    function requestClose() {
        if (terminalScreen.item)
            return terminalScreen.item.requestClose()
        pane.closeRequested()
        return true
    }
    // Whether the app may quit as far as this session goes; a running
    // upload is cancelled, and quitAllowed follows its end.
    function allowsQuit() {
        return !terminalScreen.item || terminalScreen.item.allowsQuit()
    }

    x: frame.x
    y: frame.y
    width: frame.width
    height: frame.height
    z: isVisiblePane ? 1 : 0
    opacity: isVisiblePane ? 1 : 0
    enabled: isVisiblePane
    Accessible.ignored: !isVisiblePane

    Behavior on opacity {
        NumberAnimation { duration: 180; easing.type: Easing.InOutQuad }
    }

    // A tap anywhere on a shown pane focuses it; the watcher only looks on,
    // so the same tap still reaches the control under it.
    WorkspacePaneTapWatcher {
        objectName: "paneTapWatcher"
        anchors.fill: parent
        onTapped: if (pane.isVisiblePane) pane.focusRequested()

        // The session's terminal screen, built once per session; its reports
        // go out through the signals above. It is loaded by its path, so
        // that its QML and that of the sheets it holds (camera, dictation,
        // snippets) is read when the first session opens, not at start-up.
        Loader {
            id: terminalScreen

            anchors.fill: parent
            anchors.margins: pane.borderRoom
            anchors.bottomMargin: Math.max(pane.badgeStripHeight, pane.borderRoom)
            Component.onCompleted: setSource("qrc:/Ottavel/terminal/TerminalScreen.qml", {
                objectName: "terminalScreen",
                session: Qt.binding(() => pane.session),
                hostStore: OttavelApp.hostStore,
                snippetStore: OttavelApp.snippetStore,
                keyStore: OttavelApp.sshKeyStore,
                voiceController: OttavelApp.voiceInputController,
                isWorkspaceActive: Qt.binding(() => pane.isSelected),
                isSplitHalf: Qt.binding(() => pane.isSplitHalf)
            })

            Connections {
                target: terminalScreen.item

                function onStatusReported(newStatus) { pane.statusReported(newStatus) }
                function onTitleReported(newTitle) { pane.titleReported(newTitle) }
                function onCloseRequested() { pane.closeRequested() }
                function onQuitAllowed() { pane.quitAllowed() }
                function onWorkspaceActionRequested(action) { pane.workspaceActionRequested(action) }
            }
        }
    }

    Rectangle {
        objectName: "paneBorder"
        anchors.fill: parent
        visible: pane.isSplitHalf
        color: "transparent"
        border.width: pane.isSelected ? pane.focusedBorderWidth : 1
        border.color: pane.isSelected ? Qt.alpha(OttavThemePaletteKey.accent, 0.9)
                                      : Qt.alpha(OttavThemePaletteKey.secondaryText, 0.24)
        Accessible.ignored: true
    }

    SplitPaneFocusBadge {
        id: badge
        objectName: "splitPaneFocusBadge"
        visible: pane.isSplitHalf && pane.showsBadge && pane.badgeLeavesBar
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: pane.badgeInset
        title: pane.title
        status: pane.status
        paneLabel: pane.paneLabel
        isFocused: pane.isSelected
        onClicked: pane.focusRequested()
    }
}
