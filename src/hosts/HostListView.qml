import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Ottavel

// The Hosts tab: the saved hosts in sections, a search field, the display
// mode picker and the host editor sheet. A tap on a host asks for a terminal
// session through `listModel.openTerminalSession`.
Page {
    id: page

    required property HostStore hostStore
    required property SSHKeyStore keyStore
    // For the settings sheet's voice sections.
    property VoiceInputController voiceController: null
    // The saved tunnel profiles; without a store the tunnels sheet shows no
    // profiles and a deleted host has none to remove.
    property TunnelStore tunnelStore
    // The snippets, whose host limits lose a deleted host.
    property SnippetStore snippetStore
    readonly property HostListModel listModel: hostList
    // The one tunnel model of the run: the workspace keeps this tab alive,
    // so tunnels keep running while terminals are in front.
    readonly property LocalTunnelModel tunnelModel: tunnels
    // Now, for the last-connected pills; renewed while the list shows.
    property date now: new Date()
    // Whether the list is in front: the open tmux lists follow their
    // servers only while it is.
    property bool isShown: true
    // The config import's file picker, once first opened.
    property var sshConfigPicker: null

    // Gives the keyboard back to the control of the screen that had it
    // last, or else to the current host (the search with no host shown),
    // so that a ring always shows where it is.
    function takeKeyboard(reason) {
        forceActiveFocus(reason)
        if (Window.activeFocusItem === page)
            focusCurrentHost(reason)
    }
    // Gives the keyboard to the current host (the search with no host
    // shown), wherever it was on the screen before.
    function focusCurrentHost(reason) {
        if (!list.focusCurrentHost(reason))
            searchField.forceActiveFocus(reason)
    }

    // Typing where a host or a display mode has the keyboard searches: the
    // text goes on at the end of the search (Backspace takes its last
    // character away), which takes the keyboard.
    function typeIntoSearch(event) {
        const code = event.text.length > 0 ? event.text.charCodeAt(0) : 0
        const erases = event.key === Qt.Key_Backspace
        if ((!erases && (code < 0x20 || code === 0x7F))
                || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)))
            return
        searchField.forceActiveFocus(Qt.ShortcutFocusReason)
        hostList.searchText = erases ? Array.from(searchField.text).slice(0, -1).join("") : searchField.text + event.text
        searchField.cursorPosition = searchField.length
        event.accepted = true
    }

    title: qsTr("Ottavel")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    LocalTunnelModel {
        id: tunnels
    }

    HostListModel {
        id: hostList
        store: page.hostStore
        tunnelStore: page.tunnelStore
        tunnelModel: tunnels
    }

    Timer {
        interval: 30000
        repeat: true
        running: page.visible
        onTriggered: page.now = new Date()
    }

    header: OttavTopBar {
        TunnelIconButton {
            objectName: "helpButton"
            symbol: "questionmark.circle"
            text: qsTr("Help and Quick Start")
            onClicked: helpSheet.present()
        }
        TunnelIconButton {
            objectName: "settingsButton"
            symbol: "gearshape"
            text: qsTr("Settings")
            onClicked: settingsSheet.present()
        }
        // A screen's title, as the tabs' titles above it: the primary
        // label colour, which some themes' text colour is dimmer than.
        Label {
            objectName: "hostListTitle"
            Layout.fillWidth: true
            text: page.title
            color: OttavThemePaletteKey.primaryLabel
            font.pixelSize: 22
            font.weight: Font.Bold
        }
        OttavIconButtonStyle {
            objectName: "tmuxCheatSheetButton"
            tone: OttavIconButtonStyle.Neutral
            size: 34
            icon.source: "qrc:/Ottavel/design/icons/book.closed.svg"
            Accessible.name: qsTr("tmux Cheat Sheet")
            onClicked: cheatSheet.present()
        }
        OttavIconButtonStyle {
            objectName: "addHostButton"
            tone: OttavIconButtonStyle.Accent
            size: 34
            text: "+"
            Accessible.name: qsTr("Add or Import Host")
            onClicked: addMenu.popup(this, 0, height)

            OttavMenu {
                id: addMenu
                MenuItem {
                    objectName: "newHostItem"
                    text: qsTr("New Host")
                    onTriggered: hostList.createHost()
                }
                MenuItem {
                    objectName: "importSSHConfigItem"
                    text: qsTr("Import SSH Config\u2026")
                    onTriggered: page.openSSHConfigPicker()
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 8
        spacing: 8

        TextField {
            id: searchField
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: qsTr("Search hosts")
            text: hostList.searchText
            onTextEdited: hostList.searchText = text
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            color: OttavThemePaletteKey.text
            placeholderTextColor: OttavThemePaletteKey.secondaryText
            background: Rectangle {
                radius: 10
                color: OttavThemePaletteKey.elevatedSurface
                border.width: searchField.activeFocus ? 2 : 0
                border.color: OttavThemePaletteKey.accent
            }
            // Down leads into the hosts, as Tab does.
            Keys.onDownPressed: list.focusCurrentHost(Qt.TabFocusReason)
        }

        OttavListView {
            id: list
            objectName: "hostListView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: hostList

            // With no host to show, Tab passes the list by; the last host
            // gone while the list had the keyboard (a swipe's Delete) hands
            // it to the search first, as Qt keeps an item that has it in
            // the chain.
            activeFocusOnTab: count > 0 || activeFocus
            onCountChanged: if (count === 0 && activeFocus) searchField.forceActiveFocus(Qt.OtherFocusReason)

            // The keyboard comes to the first host when no host is current.
            // When it leaves the list from a display-mode segment, the
            // list's own focus goes back to the current host, so that coming
            // back to the list (Tab, Down from the search) lands on a host.
            // A popup opened from the list (a tmux session's Delete
            // question) leaves it alone: it gives the keyboard back to the
            // button that opened it.
            onActiveFocusChanged: {
                if (activeFocus && currentIndex < 0 && count > 0)
                    currentIndex = 0
                if (!activeFocus)
                    Qt.callLater(keepCurrentHostFocused)
            }
            function keepCurrentHostFocused() {
                if (!activeFocus && currentItem && !isInPopup(Window.activeFocusItem))
                    currentItem.focus = true
            }
            function isInPopup(item) {
                for (let up = item; up; up = up.parent) {
                    if (up === T.Overlay.overlay)
                        return true
                }
                return false
            }
            // The rows change when the list changes its order (Recent after a
            // connection) or its display mode, which puts each host in rows
            // of other sections: the current row stays on the same host (or,
            // when that host is not listed, within the list), so that the
            // keyboard comes back to the host the person left it on.
            property string keptHostId: ""
            Connections {
                target: hostList
                function onRowsAboutToBeArranged() {
                    list.keptHostId = list.currentItem ? list.currentItem.hostId : ""
                }
                function onRowsArranged() {
                    const row = hostList.rowOfHost(list.keptHostId)
                    if (row >= 0)
                        list.currentIndex = row
                    else if (list.currentIndex >= list.count)
                        list.currentIndex = list.count - 1
                }
            }
            // Gives the keyboard to the current host, or the first; false
            // where there is none.
            function focusCurrentHost(reason) {
                if (currentIndex < 0 && count > 0)
                    currentIndex = 0
                if (currentItem)
                    currentItem.forceActiveFocus(reason)
                return currentItem !== null
            }
            // Gives the keyboard to a display-mode segment; false when the
            // segments are not shown.
            function focusSegment(index, reason) {
                const segment = headerItem && headerItem.visible ? headerItem.segmentAt(index) : null
                if (segment)
                    segment.forceActiveFocus(reason)
                return segment !== null
            }

            // Dragging the list down past its top reloads the session lists.
            readonly property bool pulledPastTop: contentY < originY - 70
            property bool refreshArmed: false
            onPulledPastTopChanged: if (pulledPastTop && dragging) refreshArmed = true
            onDraggingChanged: if (!dragging && refreshArmed) {
                refreshArmed = false
                hostList.refreshSessions()
            }

            // The display modes as a segmented control, shown once a host
            // is saved, whatever the search. Tab reaches the segments after
            // the hosts (a click leaves the keyboard where it was), Shift+Tab
            // leads back to them, the arrows move between the segments, up
            // to the search and down to the hosts; Return or Space picks.
            header: Item {
                visible: hostList.hasSavedHosts
                width: list.width
                height: visible ? segments.height + 8 : 0

                function segmentAt(index) {
                    return segments.segmentAt(index)
                }

                OttavSegmentedControl {
                    id: segments
                    objectName: "displayModePicker"
                    x: 16
                    width: parent.width - 32
                    height: implicitHeight
                    segmentName: "displayMode_"
                    options: hostList.displayModes
                    value: hostList.displayMode
                    Accessible.name: qsTr("Host list display")
                    // The new rows give the first of them the list's focus:
                    // the keyboard stays where it was, on the segment.
                    onPicked: mode => {
                        const keyboard = Window.activeFocusItem
                        const reason = keyboard ? keyboard.focusReason ?? Qt.OtherFocusReason : Qt.OtherFocusReason
                        hostList.displayMode = mode
                        if (keyboard && Window.activeFocusItem !== keyboard)
                            keyboard.forceActiveFocus(reason)
                    }
                    Keys.onUpPressed: searchField.forceActiveFocus(Qt.BacktabFocusReason)
                    Keys.onDownPressed: list.focusCurrentHost(Qt.TabFocusReason)
                    Keys.onPressed: event => page.typeIntoSearch(event)
                    // Back to the current host (its last tmux session
                    // button, where they show), or to the search where no
                    // host is shown.
                    leaveBackward: reason => {
                        if (list.count === 0)
                            searchField.forceActiveFocus(reason)
                        else if (list.focusCurrentHost(reason) && list.currentItem.sessionsView)
                            list.currentItem.sessionsView.focusLast(reason)
                    }
                }
            }

            section.property: "sectionId"
            section.criteria: ViewSection.FullString
            section.delegate: Label {
                required property string section
                width: list.width
                leftPadding: 20
                topPadding: 14
                bottomPadding: 4
                text: hostList.sectionTitle(section)
                textFormat: Text.PlainText
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }

            // The keyboard moves between the hosts with the arrows, each
            // row in turn taking it (with a ring around it); Up from the
            // first goes back to the search. The row's own buttons take no
            // keyboard: its menu holds what they do.
            delegate: OttavSwipeRow {
                id: entry
                objectName: "hostEntry"

                required property int index
                required property string hostId
                required property string name
                required property string connectionLine
                required property bool favorite
                required property var metadata
                required property bool isExpanded
                required property int sessionCount
                required property string route
                // The host's tmux sessions, while they show.
                readonly property TmuxSessionsView sessionsView: sessionsPanel.item

                width: list.width
                leftPadding: 16
                rightPadding: 16
                topPadding: 3
                bottomPadding: 3
                faceColor: OttavThemePaletteKey.background

                function openMenu() {
                    contextMenu.popup(entry, entry.leftPadding, entry.topPadding + hostRow.height)
                }

                Keys.onReturnPressed: hostList.connectToHost(entry.hostId)
                Keys.onEnterPressed: hostList.connectToHost(entry.hostId)
                Keys.onMenuPressed: entry.openMenu()
                Keys.onDeletePressed: page.askToDelete(entry.hostId, entry.name)
                Keys.onUpPressed: event => {
                    if (entry.index === 0)
                        searchField.forceActiveFocus(Qt.BacktabFocusReason)
                    else
                        event.accepted = false
                }
                // Tab leads on through the host's tmux sessions, where they
                // show, to the display-mode segments, Shift+Tab back to the
                // search.
                Keys.onTabPressed: event => {
                    event.accepted = (entry.sessionsView && entry.sessionsView.focusFirst(Qt.TabFocusReason))
                        || list.focusSegment(0, Qt.TabFocusReason)
                }
                Keys.onBacktabPressed: searchField.forceActiveFocus(Qt.BacktabFocusReason)
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier) {
                        entry.openMenu()
                        event.accepted = true
                    } else {
                        page.typeIntoSearch(event)
                    }
                }

                ColumnLayout {
                    width: parent.width
                    spacing: 0
                    HostRow {
                        id: hostRow
                        Layout.fillWidth: true
                        name: entry.name
                        connectionLine: entry.connectionLine
                        favorite: entry.favorite
                        metadata: entry.metadata
                        isExpanded: entry.isExpanded
                        sessionCount: entry.sessionCount
                        route: entry.route
                        lastConnectedText: entry.metadata.hasLastConnectedAt
                                           ? hostList.relativeTimeText(entry.metadata.lastConnectedAt, page.now) : ""
                        onConnectRequested: hostList.connectToHost(entry.hostId)
                        onEditRequested: hostList.editHost(entry.hostId)
                        onFavoriteToggled: hostList.toggleFavorite(entry.hostId)
                        onToggleSessionsRequested: hostList.toggleSessions(entry.hostId)
                    }
                    Loader {
                        id: sessionsPanel
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        readonly property TmuxSessionsModel sessions: entry.isExpanded
                                                                      ? hostList.sessionsModel(entry.hostId) : null
                        active: sessions !== null
                        visible: active
                        sourceComponent: TmuxSessionsView {
                            objectName: "tmuxSessionsView"
                            model: sessionsPanel.sessions
                            isShown: page.isShown
                            // Its buttons come between the host and the
                            // display modes.
                            leaveForward: reason => list.focusSegment(0, reason)
                            leaveBackward: reason => entry.forceActiveFocus(reason)
                            keyboardHolder: entry
                            onAttachRequested: (sessionName) => hostList.attachSession(entry.hostId, sessionName)
                        }
                    }
                    // The first-contact question of this host's listing;
                    // closing it in any way rejects the key.
                    OttavAlert {
                        objectName: "tmuxHostKeyAlert"
                        title: qsTr("Unknown Host Key")
                        message: wanted ? hostList.hostKeyAlertMessage(entry.hostId) : ""
                        monospacedParts: wanted ? [sessionsPanel.sessions.hostKeyFingerprint] : []
                        wanted: sessionsPanel.sessions !== null && sessionsPanel.sessions.hasHostKeyQuestion
                        onClosed: if (sessionsPanel.sessions) sessionsPanel.sessions.answerHostKeyQuestion(false)
                        defaultItem: rejectTmuxHostKeyButton

                        OttavCapsuleButtonStyle {
                            objectName: "trustTmuxHostKeyButton"
                            text: qsTr("Trust & Connect")
                            tone: OttavCapsuleButtonStyle.Neutral
                            focusPolicy: Qt.TabFocus
                            onClicked: sessionsPanel.sessions.answerHostKeyQuestion(true)
                        }
                        OttavCapsuleButtonStyle {
                            id: rejectTmuxHostKeyButton
                            objectName: "rejectTmuxHostKeyButton"
                            text: qsTr("Cancel")
                            // Drawn as the default: it is the one Return presses.
                            tone: OttavCapsuleButtonStyle.Primary
                            onClicked: sessionsPanel.sessions.answerHostKeyQuestion(false)
                        }
                    }
                }

                // For the keyboard only: a host that took it from a tap
                // (on the Hosts tab) shows none until a key is pressed.
                Rectangle {
                    objectName: "hostFocusRing"
                    visible: entry.activeFocus && OttavInputSource.fromKeyboard
                    x: -6
                    width: parent.width + 12
                    height: hostRow.height
                    radius: 12
                    color: "transparent"
                    border.width: 2
                    border.color: OttavThemePaletteKey.accent
                }

                leading: Row {
                    height: parent.height
                    HostSwipeAction {
                        text: entry.favorite ? qsTr("Unfavorite") : qsTr("Favorite")
                        tint: OttavThemePaletteKey.isDark ? "#FFD60A" : "#FFCC00"
                        onTriggered: {
                            entry.close()
                            hostList.toggleFavorite(entry.hostId)
                        }
                    }
                    HostSwipeAction {
                        objectName: "swipeFiles"
                        text: qsTr("Files")
                        tint: OttavThemePaletteKey.isDark ? "#5E5CE6" : "#5856D6"
                        onTriggered: {
                            entry.close()
                            hostList.browseFiles(entry.hostId)
                        }
                    }
                    HostSwipeAction {
                        objectName: "swipeTunnels"
                        text: qsTr("Tunnels")
                        tint: OttavThemePaletteKey.isDark ? "#40CBE0" : "#30B0C7"
                        onTriggered: {
                            entry.close()
                            hostList.showTunnels(entry.hostId)
                        }
                    }
                }
                trailing: Row {
                    height: parent.height
                    HostSwipeAction {
                        text: qsTr("Edit")
                        tint: "#0A84FF"
                        onTriggered: {
                            entry.close()
                            hostList.editHost(entry.hostId)
                        }
                    }
                    HostSwipeAction {
                        objectName: "swipeDelete"
                        text: qsTr("Delete")
                        tint: OttavThemePaletteKey.red
                        onTriggered: {
                            entry.close()
                            page.askToDelete(entry.hostId, entry.name)
                        }
                    }
                }

                // A session row under the host has a menu of its own: a
                // press there opens that one only.
                onMenuRequested: position => {
                    const inPanel = sessionsPanel.mapFromItem(entry, position)
                    if (!sessionsPanel.visible || !sessionsPanel.contains(inPanel))
                        contextMenu.popup()
                }

                OttavMenu {
                    id: contextMenu
                    objectName: "hostContextMenu"
                    MenuItem {
                        text: qsTr("Connect")
                        onTriggered: hostList.connectToHost(entry.hostId)
                    }
                    MenuItem {
                        objectName: "sessionsMenuItem"
                        text: entry.isExpanded ? qsTr("Hide Sessions") : qsTr("Show Sessions")
                        onTriggered: hostList.toggleSessions(entry.hostId)
                    }
                    MenuItem {
                        text: qsTr("Edit Connection")
                        onTriggered: hostList.editHost(entry.hostId)
                    }
                    MenuItem {
                        text: entry.favorite ? qsTr("Remove Favorite") : qsTr("Mark as Favorite")
                        onTriggered: hostList.toggleFavorite(entry.hostId)
                    }
                    MenuItem {
                        objectName: "browseFilesMenuItem"
                        text: qsTr("Browse Files")
                        onTriggered: hostList.browseFiles(entry.hostId)
                    }
                    MenuItem {
                        objectName: "tunnelsMenuItem"
                        text: qsTr("Tunnels\u2026")
                        onTriggered: hostList.showTunnels(entry.hostId)
                    }
                    MenuItem {
                        objectName: "deleteHostMenuItem"
                        text: qsTr("Delete")
                        onTriggered: page.askToDelete(entry.hostId, entry.name)
                    }
                }
            }
        }
    }

    ColumnLayout {
        objectName: "emptyState"
        visible: hostList.emptyState !== HostListModel.None
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        spacing: 8

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: hostList.emptyState === HostListModel.NoHosts ? "\u2630" : "\u2315"
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 40
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: hostList.emptyStateTitle
            color: OttavThemePaletteKey.text
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: hostList.emptyStateDescription
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 15
        }
    }

    // Deleting a host takes with it what cannot be brought back: it is asked
    // first, Cancel the default.
    property string hostIdToDelete
    property string hostNameToDelete
    function askToDelete(hostId, name) {
        hostNameToDelete = name
        hostIdToDelete = hostId
    }
    function deleteAskedHost() {
        const hostId = hostIdToDelete
        hostIdToDelete = ""
        hostList.deleteHost(hostId)
        if (snippetStore)
            snippetStore.forgetHost(hostId)
    }
    OttavAlert {
        objectName: "deleteHostAlert"
        title: qsTr("Delete \u201C%1\u201D?").arg(OttavVisibleText.isolated(page.hostNameToDelete))
        message: qsTr("Its stored password or key, its trusted host key and its tunnel profiles are deleted with it. This can't be undone.")
        wanted: page.hostIdToDelete !== ""
        onClosed: page.hostIdToDelete = ""
        defaultItem: keepHostButton

        OttavCapsuleButtonStyle {
            objectName: "confirmDeleteHostButton"
            text: qsTr("Delete")
            tone: OttavCapsuleButtonStyle.Destructive
            focusPolicy: Qt.TabFocus
            onClicked: page.deleteAskedHost()
        }
        OttavCapsuleButtonStyle {
            id: keepHostButton
            objectName: "keepHostButton"
            text: qsTr("Cancel")
            // Drawn as the default: it is the one Return presses.
            tone: OttavCapsuleButtonStyle.Primary
            onClicked: page.hostIdToDelete = ""
        }
    }

    // The host editor, in a sheet with its own navigation stack. Closing
    // the sheet destroys the editor, with everything it held.
    OttavSheet {
        id: editorSheet
        objectName: "editorSheet"
        onClosed: hostList.dismissEditor()
        contentSource: "qrc:/Ottavel/hosts/HostEditor.qml"
        contentProperties: ({
            hostStore: page.hostStore,
            keyStore: page.keyStore,
            existingHost: Qt.binding(() => hostList.editingHost)
        })
        onContentMade: editor => editor.finished.connect(hostList.dismissEditor)
    }

    // The tunnels sheet of one host, with the list's one tunnel model.
    OttavSheet {
        id: tunnelSheet
        objectName: "tunnelSheet"
        onClosed: hostList.dismissTunnels()
        contentSource: "qrc:/Ottavel/tunnels/TunnelControlSheet.qml"
        contentProperties: ({
            host: Qt.binding(() => hostList.tunnelingHost),
            jumpHostName: Qt.binding(() => hostList.tunnelingJumpHostName),
            model: tunnels,
            tunnelStore: Qt.binding(() => page.tunnelStore)
        })
        onContentMade: sheet => sheet.finished.connect(tunnelSheet.close)
    }

    // The file browser of one host; closing the sheet disconnects it.
    OttavSheet {
        id: filesSheet
        objectName: "filesSheet"
        onClosed: hostList.dismissFiles()
        // Its camera and photo pickers bring in Qt Multimedia's QML.
        contentSource: "qrc:/Ottavel/sftp/SFTPBrowserScreen.qml"
        contentProperties: ({
            host: Qt.binding(() => hostList.browsingHost),
            jumpHost: Qt.binding(() => hostList.browsingJumpHost)
        })
        onContentMade: browser => browser.finished.connect(filesSheet.close)
    }
    Connections {
        target: hostList
        function onBrowsingHostChanged() {
            if (hostList.browsingHost)
                filesSheet.present()
            else
                filesSheet.close()
        }
    }

    // A sheet for another host replaces the one shown.
    Connections {
        target: hostList
        function onTunnelingHostChanged() {
            if (hostList.tunnelingHost)
                tunnelSheet.present()
            else
                tunnelSheet.close()
        }
    }

    // Each new editing target gets an editor of its own: one filled from
    // another host must never save under this host's id.
    Connections {
        target: hostList
        function onEditorChanged() {
            if (hostList.isEditorShown)
                editorSheet.present()
            else
                editorSheet.close()
        }
    }

    // The config import: pick a file, read it off the main thread, then
    // preview it in a sheet of its own, or say why it could not be read.
    SSHConfigImportLoader {
        id: sshConfigLoader
    }

    // The picker is made by its path the first time it is asked for, and
    // kept: the file dialog's QML is not read at start-up.
    function openSSHConfigPicker() {
        if (!sshConfigPicker) {
            const dialog = Qt.createComponent("qrc:/Ottavel/design/OttavFileDialog.qml").createObject(page, {
                objectName: "sshConfigPicker",
                fileMode: OttavFileDialogModel.OpenFile,
                title: qsTr("Import SSH Config"),
                showHidden: true
            })
            dialog.folder = Qt.binding(() => sshConfigLoader.startFolder)
            dialog.accepted.connect(() => sshConfigLoader.load(dialog.selectedFile))
            sshConfigPicker = dialog
        }
        sshConfigPicker.open()
    }

    HostFormAlert {
        objectName: "sshConfigImportAlert"
        title: qsTr("Couldn't Import SSH Config")
        message: sshConfigLoader.errorMessage
        onDismissed: sshConfigLoader.clearError()
    }

    // Each read document gets a sheet of its own: a new pick starts a fresh
    // preview.
    OttavSheet {
        id: sshConfigSheet
        objectName: "sshConfigImportSheet"
        readonly property bool wanted: sshConfigLoader.hasDocument
        onWantedChanged: wanted ? present() : close()
        onClosed: sshConfigLoader.clearDocument()
        contentSource: "qrc:/Ottavel/hosts/SSHConfigImportView.qml"
        contentProperties: ({
            objectName: "sshConfigImportView",
            hostStore: page.hostStore,
            document: Qt.binding(() => sshConfigLoader.document)
        })
        onContentMade: preview => preview.finished.connect(sshConfigSheet.close)
    }

    OttavSheet {
        id: helpSheet
        objectName: "helpSheet"
        contentSource: "qrc:/Ottavel/app/OttavHelpSheet.qml"
        onContentMade: help => help.finished.connect(helpSheet.close)
    }
    OttavSheet {
        id: settingsSheet
        objectName: "settingsSheet"
        contentSource: "qrc:/Ottavel/app/SettingsSheet.qml"
        contentProperties: ({
            keyStore: page.keyStore,
            voiceController: Qt.binding(() => page.voiceController)
        })
        onContentMade: settings => settings.finished.connect(settingsSheet.close)
    }
    OttavSheet {
        id: cheatSheet
        objectName: "tmuxCheatSheet"
        contentSource: "qrc:/Ottavel/tmux/TmuxCheatSheet.qml"
        onContentMade: cheats => cheats.done.connect(cheatSheet.close)
    }
}
