import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// The screen of one open terminal session: the toolbar with the session's
// actions or the search bar, the terminal with its banners and the "Live"
// button, and the screen's alerts and sheets. TerminalScreenModel decides
// everything; this file puts together the pieces that show it and keeps the
// session's close waiting on the file browser's unsaved edits.
//
// Owners pass the session and the host store and follow statusReported,
// titleReported and closeRequested. A workspace keeps one screen per open
// session and sets isWorkspaceActive on the selected one; a screen that is
// pushed on its own sets canCloseSession to false and pops itself on
// closeRequested.
Page {
    id: screen

    required property activeTerminalSession session
    required property HostStore hostStore
    property SnippetStore snippetStore: null
    // For the settings sheet's way to the SSH keys.
    property SSHKeyStore keyStore: null
    // For the voice sheet and the settings sheet's voice sections.
    property VoiceInputController voiceController: null
    property bool isWorkspaceActive: true
    // Whether the screen shows as one half of a split, where the palette's
    // Other Pane has a pane to go to.
    property bool isSplitHalf: false
    property bool canCloseSession: true
    readonly property TerminalScreenModel screenModel: screenModel
    // The least height at which the terminal keeps its key bar, with no
    // banner up; none before the terminal is made.
    readonly property real heightWithKeyBar: content.terminalContainer.hostView
                                             ? header.height + content.terminalContainer.hostView.heightWithBar : 0

    // The status's raw value: "connecting", "connected", "reconnecting",
    // "disconnected" or "closing".
    signal statusReported(string status)
    signal titleReported(string title)
    signal closeRequested()
    // A quit that waited for an upload to be cancelled may go on.
    signal quitAllowed()
    // A palette row for the workspace's tabs and panes: "showHosts",
    // "nextTab", "previousTab" or "otherPane".
    signal workspaceActionRequested(string action)

    title: screenModel.hostName
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    TerminalScreenModel {
        id: screenModel

        session: screen.session
        hostStore: screen.hostStore
        snippetStore: screen.snippetStore
        isWorkspaceActive: screen.isWorkspaceActive
        canCloseSession: screen.canCloseSession
        container: content.terminalContainer

        onStatusReported: status => screen.statusReported(status)
        onTitleReported: title => screen.titleReported(title)
        onCloseRequested: screen.closeUnlessFilesHoldEdits()
        onQuitAllowed: screen.quitAllowed()
        onWorkspaceActionRequested: action => screen.workspaceActionRequested(action)
    }

    // The file browser's editor holds edits that were not saved.
    readonly property bool holdsUnsavedEdits: sheets.filesScreen !== null && sheets.filesScreen.hasUnsavedEdits

    // The person's close (the close button, the tab's close): while the
    // file browser's editor holds unsaved edits, the editor asks first, and
    // Cancel keeps the session, the browser and the edits. False while it
    // asks.
    function requestClose() {
        if (!holdsUnsavedEdits) {
            screenModel.closeSession()
            return true
        }
        closesWithFiles = true
        sheets.filesScreen.requestClose(qsTr("This session is closing."))
        return false
    }
    // Whether the app may quit now as far as this session goes (the
    // editor's unsaved edits ask for themselves): a running upload is
    // cancelled, and quitAllowed follows its end.
    function allowsQuit() {
        return screenModel.allowsQuit()
    }

    // A session that ends while its file browser's editor holds unsaved
    // edits waits for them: the editor asks whether to discard them, and
    // the session closes once the browser does, after a Cancel too.
    property bool closesWithFiles: false
    property bool hasEnded: false
    function closeUnlessFilesHoldEdits() {
        if (!holdsUnsavedEdits) {
            isTakenAway = true
            screen.closeRequested()
            return
        }
        closesWithFiles = true
        hasEnded = true
        sheets.filesScreen.closeAfterEditor(qsTr("This session is closing."))
    }
    function filesClosed() {
        screenModel.showingFiles = false
        // Last: the session's close takes this screen away at once.
        if (closesWithFiles)
            screenModel.closeSession()
    }
    function filesKeptOpen() {
        closesWithFiles = hasEnded
    }

    // Set as the owner is told to take this screen away. Its alerts and
    // sheets close first: the owner tears the screen down at once, and a
    // popup left open over a screen being torn down is a freed item in the
    // window's overlay (the next pointer move crashed the app).
    property bool isTakenAway: false
    // The screen's popups may show.
    readonly property bool showsPopups: visible && !isTakenAway

    onVisibleChanged: visible ? screenModel.appeared() : screenModel.disappeared()
    Component.onCompleted: if (visible) screenModel.appeared()

    Shortcut {
        sequence: "Ctrl+Shift+F"
        enabled: screen.isWorkspaceActive
        onActivated: screenModel.openSearch()
    }

    Shortcut {
        sequence: "Ctrl+Shift+P"
        enabled: screen.isWorkspaceActive
        onActivated: screenModel.showingCommandPalette = true
    }

    header: TerminalScreenToolbar {
        screenModel: screen.screenModel
        isWorkspaceActive: screen.isWorkspaceActive
        onCloseRequested: screen.requestClose()
    }

    TerminalScreenContent {
        id: content
        anchors.fill: parent
        screenModel: screen.screenModel
    }

    TerminalScreenAlerts {
        screenModel: screen.screenModel
        showsPopups: screen.showsPopups
        isWorkspaceActive: screen.isWorkspaceActive
    }

    TerminalScreenSheets {
        id: sheets
        screenModel: screen.screenModel
        hostStore: screen.hostStore
        snippetStore: screen.snippetStore
        keyStore: screen.keyStore
        voiceController: screen.voiceController
        showsPopups: screen.showsPopups
        isWorkspaceActive: screen.isWorkspaceActive
        isSplitHalf: screen.isSplitHalf
        isTakenAway: screen.isTakenAway
        onFilesClosed: screen.filesClosed()
        onFilesKeptOpen: screen.filesKeptOpen()
    }

    TerminalScreenUploadPickers {
        screenModel: screen.screenModel
        showsPopups: screen.showsPopups
        isWorkspaceActive: screen.isWorkspaceActive
    }
}
