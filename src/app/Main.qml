import QtQuick
import QtQuick.Controls
import Ottavel

ApplicationWindow {
    id: window
    width: 1024
    height: 720
    visible: true
    title: qsTr("Ottavel")
    // Whatever a person typed and did not save (a file's text, a form) is
    // asked about first, wherever its sheet was opened; then the sessions'
    // uploads end, then unsaved store changes are asked about.
    onClosing: close => close.accepted = UnsavedWork.allowsQuit() && workspace.allowsQuit()
                                         && unsavedQuit.allowsClose()
    Connections {
        target: UnsavedWork
        function onQuitMayGoOn() { window.close() }
    }

    // The app-wide theme: puts the palette of "appearance.ideTheme" into
    // OttavThemePaletteKey, which everything below reads, and gives the
    // standard controls of the window and of its popups their colours.
    OttavThemeInstaller {}
    // Only the top one of the modal popups open at once is modal, so that
    // it takes the wheel and drags.
    OttavPopupStack {}

    // The theme's background fills the whole window, behind every screen.
    color: OttavThemePaletteKey.background
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    // The app's one root screen; it starts on the Hosts tab.
    TerminalWorkspaceView {
        id: workspace
        objectName: "terminalWorkspace"
        anchors.fill: parent
        onQuitAllowed: window.close()
    }

    // Says at start-up what keeps the system keyring from storing secrets.
    KeyringNotice {}

    // Says what the stores set aside or could not save, and asks before a
    // quit would lose what they could not save.
    StoreNoticeAlert {
        notices: OttavelApp.storeNotices
    }
    // Says which deleted hosts' secrets the system keyring kept.
    KeyringRemovalNotice {
        removals: OttavelApp.keyringRemovals
    }
    UnsavedQuitAlert {
        id: unsavedQuit
        notices: OttavelApp.storeNotices
        onQuitChosen: window.close()
    }

    // Asks the person to confirm before a protected secret is read.
    UserPresencePrompt {
        presence: OttavelApp.userPresence
    }
}
