import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One host's running tmux sessions, shown under its expanded row: a header
// with Refresh, a busy banner while a change runs, then the first-load
// banner, the error card, the sessions or the empty card, and the New
// session button. The model talks to the server; this screen keeps only the
// state of its three dialogs.
ColumnLayout {
    id: view

    required property TmuxSessionsModel model
    // Whether the list is in front of the person.
    property bool isShown: true
    // Tab goes through the panel's buttons (the sessions' among them), and
    // past the last one to `leaveForward`, Shift+Tab before the first one
    // to `leaveBackward`; each is called with the focus reason. A button
    // that a change turns off while it has the keyboard hands it to
    // `keyboardHolder`.
    property var leaveForward: null
    property var leaveBackward: null
    property Item keyboardHolder: null
    signal attachRequested(string sessionName)

    // The buttons that take the keyboard now, in the order Tab reaches them:
    // as they are laid out. They are no stops of the window's own Tab chain,
    // which put them after the list's display modes, so that Shift+Tab from
    // past the list came into the last of them instead of the display
    // modes; each takes Tab itself and asks here.
    function keyboardStops() {
        const stops = []
        const collect = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible)
                    continue
                if (child.isPanelStop === true) {
                    if (child.enabled)
                        stops.push(child)
                } else {
                    collect(child)
                }
            }
        }
        collect(view)
        return stops
    }
    // Gives the keyboard to the first or the last button; false where none
    // takes it.
    function focusFirst(reason) {
        const stops = keyboardStops()
        if (stops.length > 0)
            stops[0].forceActiveFocus(reason)
        return stops.length > 0
    }
    function focusLast(reason) {
        const stops = keyboardStops()
        if (stops.length > 0)
            stops[stops.length - 1].forceActiveFocus(reason)
        return stops.length > 0
    }
    // Each button takes Tab itself, before the panel could see it, and
    // asks here where the keyboard goes.
    function step(from, forward) {
        const stops = keyboardStops()
        const next = stops[stops.indexOf(from) + (forward ? 1 : -1)]
        const leave = forward ? leaveForward : leaveBackward
        const reason = forward ? Qt.TabFocusReason : Qt.BacktabFocusReason
        if (next)
            next.forceActiveFocus(reason)
        else if (leave)
            leave(reason)
        else
            from.nextItemInFocusChain(forward)?.forceActiveFocus(reason)
    }

    component PanelButton: OttavCapsuleButtonStyle {
        readonly property bool isPanelStop: true
        activeFocusOnTab: false
        enabled: !view.model.isBusy
        keyboardSuccessor: view.keyboardHolder
        Keys.onTabPressed: view.step(this, true)
        Keys.onBacktabPressed: view.step(this, false)
    }

    // The session a dialog is about: its name as listed, and as shown.
    property string renamingSession
    property string renamingShownName
    property bool isRenaming: false
    property string confirmingKill
    property string confirmingKillShownName
    property bool isConfirmingKill: false

    function openRename(session) {
        renamingSession = session.name
        renamingShownName = session.shownName
        renameField.text = session.shownName
        isRenaming = true
    }
    function askToKill(session) {
        confirmingKill = session.name
        confirmingKillShownName = session.shownName
        isConfirmingKill = true
    }

    spacing: 10
    Component.onCompleted: if (!model.didLoadOnce && !model.isLoading) model.reload()

    // Attaches and detaches made elsewhere show within a few seconds while
    // the list is in front; a hidden list (another tab, a minimised window)
    // asks the server nothing. The window is the view's: a Timer is no item,
    // and the window attached to it is none, which reads as hidden.
    Timer {
        interval: 4000
        repeat: true
        running: view.isShown && view.Window.visibility !== Window.Minimized
                 && view.Window.visibility !== Window.Hidden && view.model.didLoadOnce
                 && view.model.errorMessage === ""
        onTriggered: view.model.relistQuietly()
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 10
        OttavSymbol {
            name: "terminal.fill"
            color: OttavThemePaletteKey.text
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("tmux sessions")
            color: OttavThemePaletteKey.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        PanelButton {
            objectName: "tmuxRefreshButton"
            size: OttavCapsuleButtonStyle.Compact
            tone: OttavCapsuleButtonStyle.Neutral
            text: view.model.isLoading ? qsTr("Refreshing\u2026") : qsTr("Refresh")
            onClicked: view.model.reload()
        }
    }

    OttavLoadingBanner {
        objectName: "tmuxBusyBanner"
        Layout.fillWidth: true
        visible: view.model.busyMessage !== ""
        title: view.model.busyMessage
        detail: qsTr("Talking to tmux on %1\u2026").arg(view.model.hostName)
        systemImage: "hourglass"
    }

    OttavLoadingBanner {
        objectName: "tmuxFirstLoadBanner"
        Layout.fillWidth: true
        visible: !view.model.didLoadOnce
        title: view.model.isLoading ? qsTr("Loading sessions\u2026") : qsTr("Preparing sessions\u2026")
        detail: qsTr("Checking %1 for running tmux sessions.").arg(view.model.hostName)
        systemImage: "hourglass"
    }

    Rectangle {
        objectName: "tmuxErrorCard"
        Layout.fillWidth: true
        visible: view.model.didLoadOnce && view.model.errorMessage !== ""
        implicitHeight: errorColumn.implicitHeight + 20
        radius: 12
        color: Qt.alpha("orange", 0.08)
        border.width: 1
        border.color: Qt.alpha("orange", 0.22)
        ColumnLayout {
            id: errorColumn
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10
            RowLayout {
                spacing: 8
                OttavSymbol {
                    Layout.alignment: Qt.AlignTop
                    name: "exclamationmark.triangle.fill"
                    color: "orange"
                }
                Label {
                    objectName: "tmuxErrorText"
                    Layout.fillWidth: true
                    text: view.model.errorMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 12
                }
            }
            RowLayout {
                spacing: 12
                PanelButton {
                    objectName: "tmuxRetryButton"
                    size: OttavCapsuleButtonStyle.Compact
                    tone: OttavCapsuleButtonStyle.Secondary
                    text: qsTr("Retry")
                    onClicked: view.model.reload()
                }
                Label {
                    objectName: "tmuxCredentialsHint"
                    Layout.fillWidth: true
                    visible: view.model.isCredentialError
                    text: qsTr("Fixed your credentials? Edit the host or pull down to refresh.")
                    wrapMode: Text.Wrap
                    color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.7)
                    font.pixelSize: 11
                }
            }
        }
    }

    readonly property bool showsSessions: view.model.didLoadOnce && view.model.errorMessage === ""
                                          && view.model.sessions.count > 0

    OttavLoadingBanner {
        Layout.fillWidth: true
        visible: view.showsSessions && view.model.isLoading
        title: qsTr("Refreshing sessions\u2026")
        detail: qsTr("Keeping the list up to date.")
        systemImage: "hourglass"
    }

    Label {
        objectName: "tmuxCutListingNote"
        Layout.fillWidth: true
        visible: view.showsSessions && text !== ""
        text: view.model.cutListingMessage
        wrapMode: Text.Wrap
        color: OttavThemePaletteKey.secondaryText
        font.pixelSize: 11
    }

    Repeater {
        model: view.showsSessions ? view.model.sessions : null
        delegate: TmuxSessionRow {
            Layout.fillWidth: true
            busy: view.model.isBusy
            keyboardHolder: view.keyboardHolder
            stepKeyboard: (from, forward) => view.step(from, forward)
            onAttachRequested: view.attachRequested(session.name)
            onRenameRequested: view.openRename(session)
            onDeleteRequested: view.askToKill(session)
        }
    }

    Rectangle {
        objectName: "tmuxEmptyCard"
        Layout.fillWidth: true
        visible: view.model.didLoadOnce && view.model.errorMessage === "" && view.model.sessions.count === 0
        implicitHeight: emptyColumn.implicitHeight + 20
        radius: 12
        color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.07)
        border.width: 1
        border.color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.16)
        ColumnLayout {
            id: emptyColumn
            anchors.fill: parent
            anchors.margins: 10
            spacing: 6
            Label {
                text: qsTr("No running tmux sessions")
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("Create one below, or connect normally and start tmux on the server.")
                wrapMode: Text.Wrap
                color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.7)
                font.pixelSize: 11
            }
        }
    }

    PanelButton {
        objectName: "tmuxNewSessionButton"
        Layout.fillWidth: true
        Layout.bottomMargin: 8
        size: OttavCapsuleButtonStyle.Regular
        tone: OttavCapsuleButtonStyle.Secondary
        text: qsTr("New session")
        Accessible.description: qsTr("Create a detached tmux session, then attach to it")
        onClicked: {
            newSessionField.text = ""
            newSessionAlert.wanted = true
        }
    }

    OttavAlert {
        id: newSessionAlert
        objectName: "newSessionAlert"
        title: qsTr("New Session")
        // What the name keeps, exactly: letters outside A to Z are left
        // out too.
        message: qsTr("Create a new tmux session and attach to it. A name keeps only A–Z, a–z, 0–9, - and _.")
        onClosed: wanted = false
        defaultItem: newSessionField

        accessory: Column {
            width: parent ? parent.width : implicitWidth
            spacing: 6
            OttavOneLineTextField {
                id: newSessionField
                objectName: "newSessionField"
                width: parent.width
                placeholderText: qsTr("Session name")
                onAccepted: createButton.clicked()
            }
            TmuxNameNote {
                objectName: "newSessionNameNote"
                typedName: newSessionField.text
                usedName: view.model.sanitizedName(newSessionField.text)
                isTaken: view.model.sessionNames.indexOf(usedName) >= 0
                text: isTaken
                      ? qsTr("A session named \u201C%1\u201D runs already, so tmux will not create it: type another name, or attach that session from the list.").arg(usedName)
                      : qsTr("Will be created as \u201C%1\u201D.").arg(usedName)
            }
        }

        OttavCapsuleButtonStyle {
            id: createButton
            objectName: "createAndAttachButton"
            text: qsTr("Create & Attach")
            onClicked: {
                const typed = newSessionField.text
                newSessionField.text = ""
                newSessionAlert.wanted = false
                view.model.createAndAttach(typed)
            }
        }
        OttavCapsuleButtonStyle {
            tone: OttavCapsuleButtonStyle.Neutral
            text: qsTr("Cancel")
            onClicked: {
                newSessionField.text = ""
                newSessionAlert.wanted = false
            }
        }
    }

    OttavAlert {
        objectName: "renameSessionAlert"
        title: qsTr("Rename Session")
        message: qsTr("Rename \u201C%1\u201D. A name keeps only A–Z, a–z, 0–9, - and _.")
                 .arg(view.isRenaming ? OttavVisibleText.isolated(view.renamingShownName) : "")
        wanted: view.isRenaming
        onClosed: view.isRenaming = false
        defaultItem: renameField

        accessory: Column {
            width: parent ? parent.width : implicitWidth
            spacing: 6
            OttavOneLineTextField {
                id: renameField
                objectName: "renameField"
                width: parent.width
                placeholderText: qsTr("New name")
                onAccepted: renameButton.clicked()
            }
            TmuxNameNote {
                objectName: "renameNameNote"
                typedName: renameField.text
                usedName: view.model.sanitizedName(renameField.text)
                isTaken: usedName !== view.renamingSession && view.model.sessionNames.indexOf(usedName) >= 0
                text: isTaken
                      ? qsTr("A session named \u201C%1\u201D runs already, so tmux will not rename this one to it: type another name.").arg(usedName)
                      : qsTr("Will be renamed to \u201C%1\u201D.").arg(usedName)
            }
        }

        OttavCapsuleButtonStyle {
            id: renameButton
            objectName: "renameButton"
            text: qsTr("Rename")
            onClicked: {
                if (view.isRenaming)
                    view.model.rename(view.renamingSession, renameField.text)
                view.isRenaming = false
            }
        }
        OttavCapsuleButtonStyle {
            tone: OttavCapsuleButtonStyle.Neutral
            text: qsTr("Cancel")
            onClicked: view.isRenaming = false
        }
    }

    OttavAlert {
        objectName: "deleteSessionAlert"
        title: qsTr("Delete Session")
        message: qsTr("Delete \u201C%1\u201D? Any running programs in it will be terminated.")
                 .arg(view.isConfirmingKill ? OttavVisibleText.isolated(view.confirmingKillShownName) : "")
        wanted: view.isConfirmingKill
        onClosed: view.isConfirmingKill = false
        defaultItem: cancelKillButton

        OttavCapsuleButtonStyle {
            objectName: "confirmDeleteButton"
            tone: OttavCapsuleButtonStyle.Destructive
            text: qsTr("Delete")
            onClicked: {
                if (view.isConfirmingKill)
                    view.model.kill(view.confirmingKill)
                view.isConfirmingKill = false
            }
        }
        OttavCapsuleButtonStyle {
            id: cancelKillButton
            objectName: "cancelKillButton"
            tone: OttavCapsuleButtonStyle.Neutral
            text: qsTr("Cancel")
            onClicked: view.isConfirmingKill = false
        }
    }
}
