import QtQuick
import Ottavel

// The app's one root screen: the host list and every open session's pane
// stacked in one area, with the tab strip above once a session is open.
// Panes are only shown or hidden, never rebuilt, so hidden sessions keep
// their connections and sizes; TerminalWorkspaceModel makes every decision.
Item {
    id: view

    readonly property TerminalWorkspaceModel workspace: workspaceModel

    // A quit that waited for a session's upload to end may go on.
    signal quitAllowed()

    // Whether the app may quit now as far as the sessions go: a running
    // upload is cancelled first, and quitAllowed follows its end.
    function allowsQuit() {
        for (let i = 0; i < panes.count; ++i) {
            const pane = panes.itemAt(i)
            if (pane && !pane.allowsQuit())
                return false
        }
        return true
    }
    // Below 480 pixels of height the chrome around the terminals shrinks,
    // so that a short window (a phone on its side, a scaled laptop screen)
    // gives the terminals the rows first. Not before the view has a height:
    // the hidden strip would keep its one-line tabs until it first shows.
    readonly property bool isShort: height > 0 && height < 480

    TerminalWorkspaceModel {
        id: workspaceModel

        areaSize: Qt.size(area.width, area.height)
    }

    // Bringing the host list forward takes the keyboard from the terminal
    // that had it, to the control of the list that had it last; `reason`
    // says whether a key did it, so that the control shows its ring.
    function selectHosts(reason) {
        Qt.inputMethod.hide()
        // First shown, as a hidden pane takes no keyboard.
        workspaceModel.selectHosts()
        hostList.takeKeyboard(reason ?? Qt.OtherFocusReason)
    }

    // The host list takes the keyboard that a closed session's pane lost
    // (the last session closed, and with it its terminal or its alert, or
    // its tab by its close button): later, once that pane has gone. It
    // goes to the current host, not to a control that Tab passed last on
    // its way to the tabs. Whatever has the keyboard elsewhere keeps it.
    function takeLostKeyboard() {
        Qt.callLater(() => {
            if (workspaceModel.isHostsSelected && isKeyboardLost())
                hostList.focusCurrentHost(OttavInputSource.fromKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
        })
    }
    // Nothing has the keyboard, or only what holds the panes.
    function isKeyboardLost() {
        const focused = view.Window.activeFocusItem
        for (let up = area; up; up = up.parent) {
            if (up === focused)
                return true
        }
        return focused === null
    }

    // After a tab, the split menu or a pane changed the selection, the
    // keyboard goes to the selected terminal, never to the button pressed.
    // Later, so that the selection has moved and the menu has let go.
    function focusSelectedTerminal() {
        Qt.callLater(() => {
            for (let i = 0; i < panes.count; ++i) {
                const pane = panes.itemAt(i)
                if (pane && pane.isSelected && pane.isVisiblePane)
                    pane.focusTerminal()
            }
        })
    }

    // Selects the tab `step` places on in the strip, wrapping round, and
    // gives it the keyboard.
    function selectAdjacentTab(step) {
        workspaceModel.selectAdjacentTab(step)
        if (workspaceModel.isHostsSelected)
            view.selectHosts(Qt.ShortcutFocusReason)
        else
            view.focusSelectedTerminal()
    }

    // The tabs and panes reached by keys and by the palette: "showHosts",
    // "nextTab", "previousTab" or "otherPane".
    function performWorkspaceAction(action) {
        switch (action) {
        case "showHosts":
            view.selectHosts(Qt.ShortcutFocusReason)
            break
        case "nextTab":
            view.selectAdjacentTab(1)
            break
        case "previousTab":
            view.selectAdjacentTab(-1)
            break
        case "otherPane":
            workspaceModel.focusOtherPane()
            view.focusSelectedTerminal()
            break
        }
    }

    // Keys that reach the other tabs and panes from anywhere, a terminal
    // included: those desktop terminals use for this, which no program in a
    // terminal needs. Every other key (Tab, Alt with a digit, the function
    // keys) stays the terminal's. None acts while a menu or sheet is open.
    Shortcut {
        sequences: ["Ctrl+PgDown", "Ctrl+Tab"]
        enabled: workspaceModel.sessionCount > 0
        onActivated: view.performWorkspaceAction("nextTab")
    }
    Shortcut {
        sequences: ["Ctrl+PgUp", "Ctrl+Shift+Tab", "Ctrl+Shift+Backtab"]
        enabled: workspaceModel.sessionCount > 0
        onActivated: view.performWorkspaceAction("previousTab")
    }
    Shortcut {
        sequence: "Ctrl+Shift+H"
        enabled: workspaceModel.sessionCount > 0
        onActivated: view.performWorkspaceAction("showHosts")
    }
    Shortcut {
        sequence: "Ctrl+Shift+O"
        enabled: workspaceModel.isSplitActive
        onActivated: view.performWorkspaceAction("otherPane")
    }

    Rectangle {
        anchors.fill: parent
        color: OttavThemePaletteKey.background
    }

    TerminalWorkspaceTabStrip {
        id: strip

        objectName: "workspaceTabStrip"
        anchors.left: parent.left
        anchors.right: parent.right
        height: shown ? implicitHeight : 0
        z: 3

        // Slides in from the top edge and fades in as the first session
        // opens; the area below takes its place at once, so panes resize
        // only once.
        readonly property bool shown: workspaceModel.sessionCount > 0
        visible: opacity > 0
        opacity: shown ? 1 : 0
        transform: Translate {
            y: strip.shown ? 0 : -strip.implicitHeight
            Behavior on y {
                NumberAnimation { duration: 240; easing.type: Easing.OutCubic }
            }
        }
        Behavior on opacity {
            NumberAnimation { duration: 240; easing.type: Easing.OutCubic }
        }

        sessions: workspaceModel
        sessionCount: workspaceModel.sessionCount
        isHostsSelected: workspaceModel.isHostsSelected
        supportsSplitPanes: workspaceModel.supportsSplitPanes
        isSplitActive: workspaceModel.isSplitActive
        splitCandidates: workspaceModel.splitCandidates
        splitFocusTitle: workspaceModel.splitFocusTitle
        compact: view.isShort
        onSelectHostsRequested: view.selectHosts()
        onSelectSessionRequested: sessionID => {
            workspaceModel.selectSession(sessionID)
            view.focusSelectedTerminal()
        }
        // Through the session's screen, which asks first about unsaved file
        // edits (the question keeps the keyboard); its closeRequested closes
        // the tab.
        onCloseSessionRequested: sessionID => {
            for (let i = 0; i < panes.count; ++i) {
                const pane = panes.itemAt(i)
                if (pane && pane.sessionID === sessionID && pane.requestClose()) {
                    view.focusSelectedTerminal()
                    return
                }
            }
        }
        onSplitWithSessionRequested: sessionID => workspaceModel.splitWithSession(sessionID)
        onExitSplitRequested: workspaceModel.exitSplit()
        onSplitMenuClosed: view.focusSelectedTerminal()
    }

    Item {
        id: area

        objectName: "workspaceArea"
        anchors.top: strip.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Item {
            id: hostsPane

            objectName: "hostsPane"
            readonly property bool isVisiblePane: workspaceModel.hostsPlacement !== WorkspacePanePlacement.Hidden

            x: workspaceModel.hostsFrame.x
            y: workspaceModel.hostsFrame.y
            width: workspaceModel.hostsFrame.width
            height: workspaceModel.hostsFrame.height
            z: isVisiblePane ? 1 : 0
            opacity: isVisiblePane ? 1 : 0
            enabled: isVisiblePane
            Accessible.ignored: !isVisiblePane
            // What the sessions did meanwhile shows in the open tmux lists.
            onIsVisiblePaneChanged: if (isVisiblePane) hostList.listModel.refreshShownSessions()

            Behavior on opacity {
                NumberAnimation { duration: 180; easing.type: Easing.InOutQuad }
            }

            // Built once and kept, with its own state, while sessions are in
            // front. Opening a host appends a session here instead of
            // showing a terminal of its own.
            HostListView {
                id: hostList

                objectName: "hostListView"
                anchors.fill: parent
                isShown: hostsPane.isVisiblePane
                hostStore: OttavelApp.hostStore
                keyStore: OttavelApp.sshKeyStore
                tunnelStore: OttavelApp.tunnelStore
                snippetStore: OttavelApp.snippetStore
                voiceController: OttavelApp.voiceInputController
            }
            Connections {
                target: hostList.listModel

                function onOpenTerminalSession(target) {
                    workspaceModel.openSession(target.host, target.hasSessionOverride ? target.sessionOverride : null,
                                               target.isNewTmuxSession)
                }
            }
            Connections {
                target: workspaceModel

                function onSessionClosed(hostId, tmuxSession) {
                    hostList.listModel.terminalSessionEnded(hostId, tmuxSession)
                }
            }
        }

        Repeater {
            id: panes

            model: workspaceModel

            WorkspaceSessionPane {
                objectName: "sessionPane"
                showsBadge: !view.isShort
                // First: the pane goes with its session, names and all.
                onCloseRequested: {
                    view.takeLostKeyboard()
                    workspaceModel.closeSession(sessionID)
                }
                onQuitAllowed: view.quitAllowed()
                onStatusReported: status => workspaceModel.updateSessionStatus(status, sessionID)
                onTitleReported: title => workspaceModel.updateSessionTitle(title, sessionID)
                onAwaitingAnswerReported: awaiting => workspaceModel.updateSessionAwaitingAnswer(awaiting, sessionID)
                onFocusRequested: workspaceModel.focusSession(sessionID)
                onWorkspaceActionRequested: action => view.performWorkspaceAction(action)
            }
        }

        // The line between the two halves of a split, with a grip over its
        // middle. It fills the gap between the panes, so it covers none of
        // their cells; it takes no touches.
        Item {
            objectName: "splitDivider"
            visible: workspaceModel.isSplitActive
            z: 2
            x: workspaceModel.splitGapX
            width: workspaceModel.splitGapWidth
            height: area.height
            Accessible.ignored: true

            Rectangle {
                x: Math.floor(parent.width / 2)
                width: 1
                height: parent.height
                color: Qt.alpha(OttavThemePaletteKey.secondaryText, OttavThemePaletteKey.isDark ? 0.34 : 0.26)
            }
            Rectangle {
                objectName: "splitGrip"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 48
                radius: width / 2
                color: OttavThemePaletteKey.elevatedSurface
                border.width: 1
                border.color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.26)
            }
        }
    }
}
