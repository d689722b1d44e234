import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A modal sheet over the window holding one screen. The screen is made when
// the sheet opens and destroyed when it closes, with everything it held.
// Open while `wanted`; Escape or a click beside it reports `dismissed`,
// once a screen holding unsaved changes has asked. It
// takes the keyboard as it opens, also from a terminal behind it that had
// it: Escape reaches the sheet, and typing never the terminal.
OttavSheetPopup {
    id: sheet

    property bool wanted
    property Component content
    // Makes the screen over several turns of the event loop, none long
    // enough to hold up a frame, while the sheet already shows: for a
    // screen opened while other work (a transfer) wants the main thread.
    property bool asynchronous: false
    readonly property Item screen: loader.item

    signal dismissed()

    focus: true
    unsavedChanges: screen ? screen.unsavedChanges ?? null : null
    closePolicy: holdsChanges ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    onClosed: if (wanted) dismissed()

    background: Rectangle {
        radius: 14
        color: OttavThemePaletteKey.background
    }

    contentItem: Loader {
        id: loader
        active: sheet.opened || sheet.visible
        sourceComponent: sheet.content
        asynchronous: sheet.asynchronous
        focus: true
        // A screen made over several turns comes after the sheet opened:
        // one opened by keys shows where the keyboard is in it then.
        onLoaded: if (sheet.opened && OttavInputSource.fromKeyboard) Qt.callLater(sheet.showKeyboard)
        // The screen's changes are asked about first.
        Keys.onEscapePressed: sheet.holdsChanges ? sheet.unsavedChanges.requestClose("") : sheet.close()
    }
}
