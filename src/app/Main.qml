import QtQuick
import QtQuick.Controls
import Ottavel

ApplicationWindow {
    id: window
    width: 1024
    height: 720
    visible: true
    title: qsTr("Ottavel")

    // The app-wide theme: puts the palette of "appearance.ideTheme" into
    // OttavThemePaletteKey, which everything below reads.
    OttavThemeInstaller {}

    // The theme's background fills the whole window, behind every screen.
    color: OttavThemePaletteKey.background
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    // Controls that keep their standard look follow the theme too: the
    // accent is the tint, and the shades (light, mid, dark) come from the
    // raised-control colour, so they lean light or dark with the palette;
    // midlight leans toward the secondary text, so that an off switch's track
    // shows on a white surface too.
    palette {
        window: OttavThemePaletteKey.background
        windowText: OttavThemePaletteKey.text
        base: OttavThemePaletteKey.surface
        alternateBase: OttavThemePaletteKey.elevatedSurface
        text: OttavThemePaletteKey.text
        placeholderText: OttavThemePaletteKey.secondaryText
        button: OttavThemePaletteKey.elevatedSurface
        buttonText: OttavThemePaletteKey.text
        highlight: OttavThemePaletteKey.accent
        highlightedText: OttavThemePaletteKey.isDark ? "#000000" : "#FFFFFF"
        link: OttavThemePaletteKey.accent
        linkVisited: OttavThemePaletteKey.accent
        toolTipBase: OttavThemePaletteKey.elevatedSurface
        toolTipText: OttavThemePaletteKey.text
        light: Qt.lighter(OttavThemePaletteKey.elevatedSurface, 1.3)
        midlight: Qt.tint(OttavThemePaletteKey.elevatedSurface, Qt.alpha(OttavThemePaletteKey.secondaryText, 0.25))
        mid: Qt.tint(OttavThemePaletteKey.elevatedSurface, Qt.alpha(OttavThemePaletteKey.secondaryText, 0.3))
        dark: Qt.darker(OttavThemePaletteKey.elevatedSurface, 1.5)
        shadow: "#000000"
    }

    // The app's one root screen; it starts on the Hosts tab.
    TerminalWorkspaceView {
        objectName: "terminalWorkspace"
        anchors.fill: parent
    }

    // Says at start-up what keeps the system keyring from storing secrets.
    KeyringNotice {}

    // Asks the person to confirm before a protected secret is read.
    UserPresencePrompt {
        presence: OttavelApp.userPresence
    }
}
