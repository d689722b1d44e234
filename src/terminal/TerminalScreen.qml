import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The screen of one open terminal session: the terminal, with the search
// bar, the connecting and reconnect banners and the "Live" button laid over
// it, a bar with the session's actions, and its alerts. TerminalScreenModel
// decides everything; this file shows it.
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
    property bool canCloseSession: true
    readonly property TerminalScreenModel screenModel: screenModel
    // The least height at which the terminal keeps its key bar, with no
    // banner up; none before the terminal is made.
    readonly property real heightWithKeyBar: terminalContainer.hostView
                                             ? header.height + terminalContainer.hostView.heightWithBar : 0

    // The status's raw value: "connecting", "connected", "reconnecting",
    // "disconnected" or "closing".
    signal statusReported(string status)
    signal titleReported(string title)
    signal closeRequested()
    // A quit that waited for the file browser's editor may go on: its
    // unsaved edits were discarded.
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
        container: terminalContainer

        onStatusReported: status => screen.statusReported(status)
        onTitleReported: title => screen.titleReported(title)
        onCloseRequested: screen.closeUnlessFilesHoldEdits()
        onQuitAllowed: screen.quitAllowed()
        onWorkspaceActionRequested: action => screen.workspaceActionRequested(action)
    }

    // The file browser's editor holds edits that were not saved.
    readonly property bool holdsUnsavedEdits: filesSheet.screen !== null && filesSheet.screen.hasUnsavedEdits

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
        filesSheet.screen.requestClose(qsTr("This session is closing."))
        return false
    }
    // Whether the app may quit now as far as this session goes; while the
    // file browser's editor holds unsaved edits, the editor asks, and
    // quitAllowed follows Discard. A running upload is cancelled, and
    // quitAllowed follows its end.
    function allowsQuit() {
        if (!holdsUnsavedEdits)
            return screenModel.allowsQuit()
        quitsWithFiles = true
        filesSheet.screen.requestClose(qsTr("Ottavel is quitting."))
        return false
    }

    // A session that ends while its file browser's editor holds unsaved
    // edits waits for them: the editor asks whether to discard them, and
    // the session closes once the browser does, after a Cancel too.
    property bool closesWithFiles: false
    property bool hasEnded: false
    property bool quitsWithFiles: false
    function closeUnlessFilesHoldEdits() {
        if (!holdsUnsavedEdits) {
            isTakenAway = true
            screen.closeRequested()
            return
        }
        closesWithFiles = true
        hasEnded = true
        filesSheet.screen.closeAfterEditor(qsTr("This session is closing."))
    }
    function filesClosed() {
        screenModel.showingFiles = false
        if (quitsWithFiles) {
            quitsWithFiles = false
            screen.quitAllowed()
        }
        // Last: the session's close takes this screen away at once.
        if (closesWithFiles)
            screenModel.closeSession()
    }
    function filesKeptOpen() {
        closesWithFiles = hasEnded
        quitsWithFiles = false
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

    // A card laid over the terminal: the regular material with a hairline
    // and a soft shadow.
    component OverlayCard: Control {
        padding: 12
        background: Item {
            OttavShadow {
                anchors.fill: parent
                cornerRadius: 14
                color: Qt.alpha("black", 0.15)
                blur: 8
                offsetY: 3
            }
            Rectangle {
                anchors.fill: parent
                radius: 14
                // Opaque: no terminal text shows through.
                color: OttavThemePaletteKey.surface
                border.width: 1
                border.color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.2)
            }
        }
    }

    // A button of a banner over the terminal (a lost connection, an ended
    // shell, no terminal on the server). Tab and Shift+Tab go round the
    // banners' buttons and the terminal, as they go round a form's
    // buttons; the terminal itself still scrolls and copies, and sees no
    // key while a button has the keyboard. A button that goes or turns
    // disabled with the keyboard on it gives the keyboard back to the
    // terminal.
    component BannerButton: OttavCapsuleButtonStyle {
        Layout.fillWidth: true
        focusPolicy: Qt.TabFocus
        keyboardSuccessor: screenModel.controller.view
        Keys.onTabPressed: screen.moveKeyboardAmongBanners(this, 1)
        Keys.onBacktabPressed: screen.moveKeyboardAmongBanners(this, -1)
    }

    // A button of the search bar. Each control of the bar takes Tab itself,
    // before the bar could see it.
    component SearchBarButton: OttavIconButtonStyle {
        size: 30
        focusPolicy: Qt.TabFocus
        Keys.onTabPressed: searchBar.step(this, true)
        Keys.onBacktabPressed: searchBar.step(this, false)
    }

    // The banners' buttons that Tab reaches, top to bottom as they show.
    readonly property var bannerButtons: [reconnectNowButton, reconnectCloseButton, uploadCancelButton,
                                          noTerminalOkButton, sessionEndReconnectButton, sessionEndCloseButton]
        .filter(button => button.visible && button.enabled)
    readonly property bool terminalHasKeyboard: screenModel.controller.view !== null
                                                && screenModel.controller.view.activeFocus

    // From `from` (null for the terminal) one step along the round of the
    // terminal and the banners' buttons.
    function moveKeyboardAmongBanners(from, step) {
        const count = bannerButtons.length
        const at = from ? bannerButtons.indexOf(from) : (step > 0 ? -1 : count)
        const next = at + step
        if (next >= 0 && next < count)
            bannerButtons[next].forceActiveFocus(step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        else
            screenModel.controller.focus()
    }

    Shortcut {
        sequence: "Tab"
        enabled: screen.terminalHasKeyboard && screen.bannerButtons.length > 0
        onActivated: screen.moveKeyboardAmongBanners(null, 1)
    }
    Shortcut {
        sequences: ["Backtab", "Shift+Backtab"]
        enabled: screen.terminalHasKeyboard && screen.bannerButtons.length > 0
        onActivated: screen.moveKeyboardAmongBanners(null, -1)
    }

    // An upload entry of the clipboard menu: its symbol and title; disabled
    // while an upload runs, and without a camera when it needs one.
    component AttachmentMenuItem: OttavSymbolMenuItem {
        property bool needsCamera

        enabled: !screenModel.isUploadingAttachment && (!needsCamera || DeviceMedia.cameraAvailable)
    }

    // One place in the stack of overlays: slides in from the top and fades.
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

    header: ToolBar {
        objectName: "terminalToolbar"
        background: Rectangle {
            color: OttavThemePaletteKey.surface
        }

        // The session's actions, or the search bar in their place: the bar
        // covers no row of the terminal, so it never hides the match it
        // shows, and the toolbar keeps its height, so the terminal keeps
        // its size.
        StackLayout {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            currentIndex: screenModel.showsSearchBar ? 1 : 0

            RowLayout {
                spacing: 8

                OttavIconButtonStyle {
                    objectName: "closeSessionButton"
                    visible: screen.isWorkspaceActive && screenModel.canCloseSession
                    focusPolicy: Qt.NoFocus
                    text: "\u2715"
                    Accessible.name: qsTr("Close Session")
                    onClicked: screen.requestClose()
                }

                Label {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 44
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: OttavVisibleText.visible(screenModel.hostName)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: OttavThemePaletteKey.primaryLabel
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }

                OttavIconButtonStyle {
                    objectName: "commandPaletteButton"
                    visible: screen.isWorkspaceActive
                    focusPolicy: Qt.NoFocus
                    tone: OttavIconButtonStyle.Accent
                    size: 34
                    text: "\u2318"
                    Accessible.name: qsTr("Command Palette")
                    onClicked: screenModel.showingCommandPalette = true
                }

                OttavIconButtonStyle {
                    objectName: "searchTerminalButton"
                    visible: screen.isWorkspaceActive
                    focusPolicy: Qt.NoFocus
                    tone: OttavIconButtonStyle.Accent
                    icon.source: "qrc:/Ottavel/design/icons/magnifyingglass.svg"
                    Accessible.name: qsTr("Search Terminal")
                    onClicked: screenModel.openSearch()
                }

                OttavIconButtonStyle {
                    objectName: "voiceCommandButton"
                    visible: screen.isWorkspaceActive
                    focusPolicy: Qt.NoFocus
                    tone: OttavIconButtonStyle.Accent
                    size: 34
                    text: "\u25C9"
                    Accessible.name: qsTr("Voice Command")
                    onClicked: screenModel.showingVoice = true
                }

                OttavIconButtonStyle {
                    id: clipboardButton
                    objectName: "clipboardMenuButton"
                    visible: screen.isWorkspaceActive
                    focusPolicy: Qt.NoFocus
                    tone: OttavIconButtonStyle.Accent
                    icon.source: "qrc:/Ottavel/design/icons/paperclip.svg"
                    Accessible.name: qsTr("Clipboard and Attachments")
                    onClicked: clipboardMenu.open()

                    OttavMenu {
                        id: clipboardMenu
                        objectName: "clipboardMenu"
                        y: clipboardButton.height
                        onAboutToShow: DeviceMedia.lookForCameras()

                        Label {
                            leftPadding: 12
                            topPadding: 6
                            bottomPadding: 4
                            text: qsTr("Clipboard")
                            color: OttavThemePaletteKey.secondaryText
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                        }
                        MenuItem {
                            text: qsTr("Copy Selection")
                            onTriggered: screenModel.copySelection()
                        }
                        MenuItem {
                            text: qsTr("Copy Scrollback")
                            onTriggered: screenModel.copyScrollback()
                        }
                        MenuItem {
                            objectName: "exportScrollbackItem"
                            text: qsTr("Export Scrollback\u2026")
                            onTriggered: screenModel.exportScrollback()
                        }
                        MenuItem {
                            text: qsTr("Paste Text")
                            onTriggered: screenModel.pasteText()
                        }

                        // Attachments: only one upload runs at a time.
                        MenuSeparator {}
                        Label {
                            leftPadding: 12
                            topPadding: 6
                            bottomPadding: 4
                            text: qsTr("Attachments")
                            color: OttavThemePaletteKey.secondaryText
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                        }
                        AttachmentMenuItem {
                            objectName: "browseFilesItem"
                            text: qsTr("Browse Remote Files\u2026")
                            symbol: "folder"
                            // Browsing uploads nothing, so it stays open during one.
                            enabled: true
                            onTriggered: screenModel.browseFiles()
                        }
                        AttachmentMenuItem {
                            objectName: "uploadFileItem"
                            text: qsTr("Upload File\u2026")
                            symbol: "doc.badge.plus"
                            onTriggered: screenModel.showingAttachmentImporter = true
                        }
                        AttachmentMenuItem {
                            objectName: "uploadClipboardItem"
                            text: qsTr("Upload Clipboard")
                            symbol: "paperclip"
                            onTriggered: screenModel.uploadClipboard()
                        }
                        AttachmentMenuItem {
                            objectName: "uploadPhotoItem"
                            text: qsTr("Upload Photo or Video\u2026")
                            symbol: "photo.on.rectangle"
                            onTriggered: screenModel.showingAttachmentPhotoPicker = true
                        }
                        AttachmentMenuItem {
                            objectName: "takePhotoItem"
                            text: qsTr("Take Photo\u2026")
                            symbol: "camera"
                            needsCamera: true
                            onTriggered: screenModel.showingAttachmentCameraPhoto = true
                        }
                        AttachmentMenuItem {
                            objectName: "recordVideoItem"
                            text: qsTr("Record Video\u2026")
                            symbol: "video"
                            needsCamera: true
                            onTriggered: screenModel.showingAttachmentCameraVideo = true
                        }
                    }
                }

                OttavIconButtonStyle {
                    objectName: "snippetsButton"
                    visible: screen.isWorkspaceActive
                    focusPolicy: Qt.NoFocus
                    tone: OttavIconButtonStyle.Accent
                    size: 34
                    text: "\u26A1"
                    Accessible.name: qsTr("Snippets")
                    onClicked: screenModel.snippets.showingSnippets = true
                }
            }

            // Tab and Shift+Tab go round the bar's own controls while it is
            // open, never on to the terminal (whose Tab is the shell's), and
            // Escape on any of them closes it. A click on a button leaves
            // the keyboard where it was.
            RowLayout {
                id: searchBar
                objectName: "searchBar"
                spacing: 8

                function step(from, forward) {
                    const stops = [searchField, previousMatchButton, nextMatchButton, closeSearchButton]
                        .filter(item => item.visible && item.enabled)
                    const at = stops.indexOf(from)
                    const next = stops[(at + (forward ? 1 : stops.length - 1)) % stops.length]
                    next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                }
                Keys.onEscapePressed: screenModel.closeSearch()

                TextField {
                    id: searchField
                    objectName: "searchField"
                    Layout.fillWidth: true
                    placeholderText: qsTr("Search terminal")
                    text: screenModel.terminalSearchText
                    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    Accessible.description: qsTr("Search scrollback and the current screen.")
                    onTextEdited: screenModel.terminalSearchText = text
                    // Return steps to the next match, Shift+Return back.
                    onAccepted: screenModel.findInTerminal(false)
                    Keys.onPressed: event => {
                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                && (event.modifiers & Qt.ShiftModifier)) {
                            screenModel.findInTerminal(true)
                            event.accepted = true
                        }
                    }
                    onActiveFocusChanged: screenModel.isTerminalSearchFieldFocused = activeFocus
                    Keys.onTabPressed: searchBar.step(this, true)
                    Keys.onBacktabPressed: searchBar.step(this, false)

                    Connections {
                        target: screenModel
                        function onChanged() {
                            if (screenModel.isTerminalSearchFieldFocused && !searchField.activeFocus
                                    && screenModel.showsSearchBar)
                                searchField.forceActiveFocus()
                        }
                    }
                }
                // Which match is shown, of how many ("3 of 201").
                Label {
                    objectName: "searchStatus"
                    visible: screenModel.hasSearchQuery
                    text: screenModel.searchStatusText
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: screenModel.isSearchStatusWarning ? OttavThemePaletteKey.red
                                                             : OttavThemePaletteKey.secondaryText
                }
                SearchBarButton {
                    id: previousMatchButton
                    objectName: "previousMatchButton"
                    keyboardSuccessor: searchField
                    enabled: screenModel.hasSearchQuery
                    text: "\u2303"
                    Accessible.name: qsTr("Previous Match")
                    onClicked: screenModel.findInTerminal(true)
                }
                SearchBarButton {
                    id: nextMatchButton
                    objectName: "nextMatchButton"
                    keyboardSuccessor: searchField
                    enabled: screenModel.hasSearchQuery
                    text: "\u2304"
                    Accessible.name: qsTr("Next Match")
                    onClicked: screenModel.findInTerminal(false)
                }
                SearchBarButton {
                    id: closeSearchButton
                    objectName: "closeSearchButton"
                    text: "\u2715"
                    Accessible.name: qsTr("Close Search")
                    onClicked: screenModel.closeSearch()
                }
            }
        }
    }

    Item {
        anchors.fill: parent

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

        // A session that ended with last words to read: the banner takes
        // room of its own below the terminal, which keeps its last rows in
        // view above it, so that it covers nothing the shell printed.
        OverlayCard {
            id: sessionEndBanner
            objectName: "sessionEndBanner"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            padding: 14
            visible: screenModel.showsSessionEndBanner

            contentItem: ColumnLayout {
                spacing: 10

                Label {
                    objectName: "sessionEndMessage"
                    Layout.fillWidth: true
                    text: screenModel.sessionEndMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: OttavThemePaletteKey.text
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }

                RowLayout {
                    spacing: 12
                    Layout.fillWidth: true

                    BannerButton {
                        id: sessionEndReconnectButton
                        objectName: "sessionEndReconnectButton"
                        text: qsTr("Reconnect")
                        tone: OttavCapsuleButtonStyle.Primary
                        onClicked: screenModel.reconnectManually()
                    }
                    BannerButton {
                        id: sessionEndCloseButton
                        objectName: "sessionEndCloseButton"
                        text: qsTr("Close")
                        tone: OttavCapsuleButtonStyle.Neutral
                        onClicked: screenModel.closeSession()
                    }
                }
            }
        }

        // Below the terminal as the session end's banner is, on room of its
        // own, so that it covers none of the rows the shell prints.
        OverlayCard {
            id: noTerminalBanner
            objectName: "noTerminalBanner"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: sessionEndBanner.visible ? sessionEndBanner.top : parent.bottom
            anchors.margins: 12
            padding: 14
            visible: screenModel.showsNoTerminalBanner

            contentItem: ColumnLayout {
                spacing: 10

                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true

                    Label {
                        Layout.fillWidth: true
                        text: qsTr("No terminal on this server")
                        color: OttavThemePaletteKey.text
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("The server refused a terminal for this session, so the shell runs without one. What you type shows here and goes to the shell a line at a time, when you press Return; full-screen programs and tmux do not work.")
                        wrapMode: Text.Wrap
                        color: OttavThemePaletteKey.secondaryText
                        font.pixelSize: 12
                    }
                }

                BannerButton {
                    id: noTerminalOkButton
                    objectName: "noTerminalOkButton"
                    text: qsTr("OK")
                    tone: OttavCapsuleButtonStyle.Neutral
                    onClicked: screenModel.dismissNoTerminalBanner()
                }
            }
        }

        OttavCapsuleButtonStyle {
            id: liveButton
            objectName: "liveButton"

            readonly property bool shown: screenModel.isScrolledBack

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
            onClicked: screenModel.scrollToLiveEnd()
        }

        ColumnLayout {
            objectName: "overlayStack"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 8

            OverlaySlot {
                objectName: "connectingSlot"
                shown: screenModel.showsConnectingOverlay

                OttavLoadingBanner {
                    objectName: "connectingBanner"
                    width: parent.width
                    title: screenModel.connectingTitle
                    detail: screenModel.connectingDetail
                    systemImage: "hourglass"
                }
            }

            OverlaySlot {
                objectName: "runOnConnectSlot"
                shown: screenModel.snippets.showsRunOnConnectBanner

                OttavLoadingBanner {
                    objectName: "runOnConnectBanner"
                    width: parent.width
                    title: screenModel.snippets.runOnConnectTitle
                    detail: screenModel.snippets.runOnConnectDetail
                    systemImage: "bolt.fill"
                }
            }

            OverlaySlot {
                objectName: "reconnectSlot"
                shown: screenModel.showsReconnectBanner

                OverlayCard {
                    objectName: "reconnectBanner"
                    width: parent.width
                    padding: 14

                    contentItem: ColumnLayout {
                        spacing: 10

                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true

                            Label {
                                objectName: "reconnectTitle"
                                Layout.fillWidth: true
                                text: screenModel.reconnectTitle
                                textFormat: Text.PlainText
                                color: OttavThemePaletteKey.text
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                            }
                            Label {
                                objectName: "reconnectDetail"
                                Layout.fillWidth: true
                                text: screenModel.reconnectDetail
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: OttavThemePaletteKey.secondaryText
                                font.pixelSize: 12
                            }
                        }

                        ProgressBar {
                            Layout.fillWidth: true
                            Layout.maximumHeight: 4
                            visible: screenModel.isReconnectAttemptRunning
                            indeterminate: true
                            palette.dark: OttavThemePaletteKey.accent
                            palette.midlight: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.2)
                        }

                        RowLayout {
                            spacing: 12
                            Layout.fillWidth: true

                            BannerButton {
                                id: reconnectNowButton
                                objectName: "reconnectNowButton"
                                text: screenModel.reconnectButtonTitle
                                tone: OttavCapsuleButtonStyle.Primary
                                enabled: !screenModel.isReconnectAttemptRunning
                                // The attempt it starts disables it.
                                keyboardSuccessor: reconnectCloseButton
                                onClicked: screenModel.reconnectNow()
                            }
                            BannerButton {
                                id: reconnectCloseButton
                                objectName: "reconnectCloseButton"
                                text: qsTr("Close")
                                tone: OttavCapsuleButtonStyle.Neutral
                                onClicked: screenModel.closeFromBanner()
                            }
                        }
                    }
                }
            }

            OverlaySlot {
                objectName: "uploadCardSlot"
                shown: screenModel.isUploadingAttachment

                OverlayCard {
                    objectName: "uploadCard"
                    width: parent.width
                    padding: 14

                    contentItem: ColumnLayout {
                        spacing: 10

                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true

                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 10

                                Label {
                                    objectName: "uploadTitle"
                                    Layout.fillWidth: true
                                    text: screenModel.isCancellingAttachmentUpload ? qsTr("Cancelling upload\u2026")
                                                                                   : qsTr("Uploading attachment\u2026")
                                    color: OttavThemePaletteKey.text
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                }
                                // Ends the upload; what it wrote goes with it.
                                BannerButton {
                                    id: uploadCancelButton
                                    objectName: "uploadCancelButton"
                                    Layout.fillWidth: false
                                    text: qsTr("Cancel")
                                    tone: OttavCapsuleButtonStyle.Neutral
                                    enabled: !screenModel.isCancellingAttachmentUpload
                                    onClicked: screenModel.cancelAttachmentUpload()
                                }
                            }
                            // The end of a long folder stays in view.
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 4

                                Label {
                                    text: qsTr("Target:")
                                    color: OttavThemePaletteKey.secondaryText
                                    font.pixelSize: 12
                                }
                                Label {
                                    objectName: "uploadTarget"
                                    Layout.fillWidth: true
                                    text: screenModel.attachmentUploadFolder
                                    textFormat: Text.PlainText
                                    elide: Text.ElideLeft
                                    color: OttavThemePaletteKey.secondaryText
                                    font.pixelSize: 12
                                }
                            }
                        }

                        ProgressBar {
                            objectName: "uploadProgress"
                            Layout.fillWidth: true
                            Layout.maximumHeight: 4
                            from: 0
                            to: 1
                            value: screenModel.attachmentUploadProgress
                            palette.dark: OttavThemePaletteKey.accent
                            palette.midlight: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.2)
                        }
                    }
                }
            }

            OverlaySlot {
                objectName: "clipboardNoticeSlot"
                shown: screenModel.clipboardNotice !== ""

                OverlayCard {
                    objectName: "clipboardNotice"
                    width: parent.width

                    contentItem: Label {
                        text: screenModel.clipboardNotice
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: OttavThemePaletteKey.text
                    }
                }
            }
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
    }

    // The screen's alerts give the keyboard back to the terminal when they
    // close, not to whatever had it before. Like every alert of the
    // sessions, they take turns: sessions that fail together show their
    // alerts one after another.
    component ScreenAlert: OttavAlert {
        takesTurns: true
        onClosed: if (screen.isWorkspaceActive) screenModel.controller.focus()
    }

    // Shown whichever session is selected: its message names the host, and
    // its answer ends this session alone.
    ScreenAlert {
        objectName: "closeAlert"
        title: qsTr("Disconnected")
        message: screenModel.closeAlertMessage
        monospacedParts: screenModel.closeAlertFingerprints
        wanted: screenModel.isCloseAlertDue && screen.showsPopups
        // Every answer ends the session.
        closePolicy: Popup.NoAutoClose
        defaultItem: closeAlertOK

        OttavCapsuleButtonStyle {
            id: closeAlertOK
            objectName: "closeAlertOK"
            text: qsTr("OK")
            onClicked: screenModel.closeSession()
        }
    }

    OttavAlert {
        objectName: "hostKeyAlert"
        takesTurns: true
        title: qsTr("Unknown Host Key")
        message: screenModel.hostKeyAlertMessage
        monospacedParts: [screenModel.hostKeyFingerprint]
        // Whichever session is selected: the connection waits on the answer,
        // and a server allows only so long to sign in. Its message names
        // the host.
        wanted: screenModel.hasHostKeyPrompt && screen.showsPopups
        // Closed by Escape while still asked for: the key is not trusted.
        onClosed: if (wanted) screenModel.hostKeyAlertDismissed()
        defaultItem: rejectHostKeyButton

        OttavCapsuleButtonStyle {
            objectName: "trustHostKeyButton"
            text: qsTr("Trust & Connect")
            tone: OttavCapsuleButtonStyle.Neutral
            // Reached with Tab only: a click never takes the keyboard from
            // the default, so Return trusts a key only once Tab has shown
            // the ring here.
            focusPolicy: Qt.TabFocus
            onClicked: screenModel.resolveHostKeyPrompt(true)
        }
        OttavCapsuleButtonStyle {
            id: rejectHostKeyButton
            objectName: "rejectHostKeyButton"
            text: qsTr("Cancel")
            // Drawn as the default: it is the one Return presses.
            tone: OttavCapsuleButtonStyle.Primary
            onClicked: screenModel.resolveHostKeyPrompt(false)
        }
    }

    // A link tapped on a touch screen: its whole target first, then Open or
    // Cancel. Cancel is the default; Open is reached with Tab only, so
    // Return opens a link only once Tab has shown the ring on Open.
    ScreenAlert {
        objectName: "linkAlert"
        title: qsTr("Open Link?")
        wanted: screenModel.hasLinkPrompt && screen.showsPopups && screen.isWorkspaceActive
        onClosed: if (wanted) screenModel.dismissLinkPrompt()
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
                text: screenModel.linkPromptTarget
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
            onClicked: screenModel.openPromptedLink()
        }
        OttavCapsuleButtonStyle {
            id: cancelLinkButton
            objectName: "cancelLinkButton"
            text: qsTr("Cancel")
            // Drawn as the default: it is the one Return presses.
            tone: OttavCapsuleButtonStyle.Primary
            onClicked: screenModel.dismissLinkPrompt()
        }
    }

    OttavAlert {
        objectName: "attachmentAlert"
        takesTurns: true
        title: screenModel.attachmentAlertTitle
        message: screenModel.attachmentAlertMessage
        wanted: screenModel.hasAttachmentAlert && screen.showsPopups && screen.isWorkspaceActive
        onClosed: if (wanted) screenModel.dismissAttachmentAlert()
        defaultItem: insertPathButton.visible ? insertPathButton : attachmentAlertOK

        // An upload's alert offers its paths to the shell, and OK only
        // closes it.
        OttavCapsuleButtonStyle {
            id: insertPathButton
            objectName: "insertPathButton"
            visible: screenModel.attachmentAlertPaths.length > 0
            text: qsTr("Insert Path")
            tone: OttavCapsuleButtonStyle.Primary
            onClicked: screenModel.insertAttachmentPaths()
        }
        OttavCapsuleButtonStyle {
            id: attachmentAlertOK
            objectName: "attachmentAlertOK"
            text: qsTr("OK")
            tone: screenModel.attachmentAlertPaths.length > 0 ? OttavCapsuleButtonStyle.Neutral
                                                              : OttavCapsuleButtonStyle.Primary
            onClicked: screenModel.dismissAttachmentAlert()
        }
    }

    // The snippet sheets. They wait, as the alerts do, while the session is
    // not the selected one.
    SnippetSheet {
        objectName: "snippetPickerSheet"
        wanted: screenModel.snippets.showingSnippets && screen.showsPopups && screen.isWorkspaceActive
        onDismissed: screenModel.snippets.showingSnippets = false
        content: Component {
            SnippetPickerSheet {
                snippetStore: screen.snippetStore
                hostStore: screen.hostStore
                host: screenModel.session.host
                onRun: chosen => screenModel.snippets.runFromPicker(chosen)
                onDone: screenModel.snippets.showingSnippets = false
            }
        }
    }

    SnippetSheet {
        objectName: "snippetVariablesSheet"
        wanted: screenModel.snippets.hasVariablesPrompt && screen.showsPopups && screen.isWorkspaceActive
        onDismissed: screenModel.snippets.dismissVariablesPrompt()
        content: Component {
            SnippetVariablePromptSheet {
                snippet: screenModel.snippets.variablesSnippet
                onRun: values => screenModel.snippets.runSnippetWithValues(values)
                onDone: screenModel.snippets.dismissVariablesPrompt()
            }
        }
    }

    SnippetSheet {
        objectName: "snippetConfirmationSheet"
        wanted: screenModel.snippets.hasConfirmation && screen.showsPopups && screen.isWorkspaceActive
        onDismissed: screenModel.snippets.dismissConfirmation()
        content: Component {
            SnippetConfirmationSheet {
                snippet: screenModel.snippets.confirmationSnippet
                onRun: confirmed => screenModel.snippets.runConfirmedSnippet(confirmed)
                onDone: screenModel.snippets.dismissConfirmation()
            }
        }
    }

    SnippetSheet {
        objectName: "commandPaletteSheet"
        wanted: screenModel.showingCommandPalette && screen.showsPopups && screen.isWorkspaceActive
        onDismissed: screenModel.showingCommandPalette = false
        content: Component {
            TerminalCommandPalette {
                snippetStore: screen.snippetStore
                host: screenModel.session.host
                // The choice comes back after this sheet is destroyed, so the
                // handler holds the model itself rather than this sheet's
                // names; once the model is gone the choice is dropped.
                selectionHandler: (model => selection => model?.handlePaletteSelection?.(selection))(screenModel)
                onFinished: screenModel.showingCommandPalette = false
            }
        }
    }

    SnippetSheet {
        objectName: "settingsSheet"
        wanted: screenModel.showingSettings && screen.showsPopups && screen.isWorkspaceActive
        onDismissed: screenModel.showingSettings = false
        // The settings push the accessory keys and the SSH keys onto a
        // stack of their own.
        content: Component {
            StackView {
                focus: true
                clip: true
                initialItem: terminalSettingsPage
            }
        }
    }
    Component {
        id: terminalSettingsPage
        SettingsSheet {
            keyStore: screen.keyStore
            voiceController: screen.voiceController
            onFinished: screenModel.showingSettings = false
        }
    }

    // Attachment pickers and camera sheets: each hands its result to the
    // upload and clears its own flag.
    OttavFileDialog {
        objectName: "attachmentImporter"
        fileMode: OttavFileDialogModel.OpenFiles
        title: qsTr("Upload Files")
        onAccepted: screenModel.handleImportedFiles(selectedFiles)
        onRejected: screenModel.showingAttachmentImporter = false

        // Closed with the screen: a pick must not come back to a session
        // that is gone.
        readonly property bool wanted: screenModel.showingAttachmentImporter && screen.showsPopups
        onWantedChanged: wanted ? open() : close()
        Component.onDestruction: close()
    }

    PhotoLibraryPicker {
        objectName: "attachmentPhotoPicker"
        onAccepted: screenModel.handlePickedPhoto(selectedFile)
        onRejected: screenModel.showingAttachmentPhotoPicker = false

        readonly property bool wanted: screenModel.showingAttachmentPhotoPicker && screen.showsPopups
        onWantedChanged: wanted ? open() : close()
        Component.onDestruction: close()
    }

    component CameraSheet: SnippetSheet {
        id: cameraSheet

        property int mode
        signal finished()

        content: Component {
            CameraCaptureSheetView {
                mode: cameraSheet.mode
                onCaptured: (data, suggestedFilename) => {
                    screenModel.uploadCapturedMedia(data, suggestedFilename)
                    cameraSheet.finished()
                }
                onCancelled: cameraSheet.finished()
            }
        }
        onDismissed: finished()
    }

    CameraSheet {
        objectName: "cameraPhotoSheet"
        mode: CameraCaptureSheet.Photo
        wanted: screenModel.showingAttachmentCameraPhoto && screen.showsPopups && screen.isWorkspaceActive
        onFinished: screenModel.showingAttachmentCameraPhoto = false
    }

    CameraSheet {
        objectName: "cameraVideoSheet"
        mode: CameraCaptureSheet.Video
        wanted: screenModel.showingAttachmentCameraVideo && screen.showsPopups && screen.isWorkspaceActive
        onFinished: screenModel.showingAttachmentCameraVideo = false
    }

    SnippetSheet {
        id: filesSheet
        objectName: "filesSheet"
        wanted: screenModel.showingFiles && screen.showsPopups && screen.isWorkspaceActive
        onDismissed: screen.filesClosed()
        content: Component {
            SFTPBrowserScreen {
                host: screen.session.host
                jumpHost: screen.screenModel.filesJumpHost
                initialPath: screen.screenModel.filesInitialPath
                onFinished: screen.filesClosed()
                onCloseCancelled: screen.filesKeptOpen()
            }
        }
    }

    SnippetSheet {
        objectName: "voiceSheet"
        wanted: screenModel.showingVoice && screen.showsPopups && screen.isWorkspaceActive
            && screen.voiceController !== null && screen.snippetStore !== null
        onDismissed: screenModel.showingVoice = false
        content: Component {
            VoiceDictationSheet {
                controller: screen.voiceController
                snippetStore: screen.snippetStore
                hostID: screenModel.session.host.id
                hostName: screenModel.session.host.name
                onInserted: text => screenModel.insertText(text)
                onSnippetChosen: chosen => screenModel.runVoiceSnippet(chosen)
                onFinished: screenModel.showingVoice = false
            }
        }
    }

    OttavFileDialog {
        objectName: "scrollbackExporter"
        fileMode: OttavFileDialogModel.SaveFile
        title: qsTr("Export Scrollback")
        nameFilters: [qsTr("Plain text (*.txt)"), qsTr("All files (*)")]
        defaultSuffix: "txt"
        folder: screenModel.scrollbackExportFolder
        fileName: screenModel.scrollbackExportFileName
        onAccepted: screenModel.saveScrollbackExport(selectedFile)
        onRejected: screenModel.cancelScrollbackExport()

        readonly property bool wanted: screenModel.showingScrollbackExporter && !screen.isTakenAway
        onWantedChanged: wanted ? open() : close()
    }
}
