import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A modal sheet with a navigation stack of its own. Its content is made
// afresh each time it is presented and destroyed when it closes, with
// everything it held; Escape closes it, as do the content's own Cancel and
// Done (the keyboard goes back as OttavSheetPopup says), once a first screen
// holding unsaved changes has asked. `closed` is the presenter's dismissal
// handler, whatever closed it.
OttavSheetPopup {
    id: sheet

    // The first screen of the sheet's stack.
    property Component content
    // Or the first screen's QML file, read only when the sheet is first
    // presented, and the initial properties it is made with (a Qt.binding
    // for those that follow a value): a screen that holds many others is
    // then not read at start-up.
    property url contentSource
    property var contentProperties: ({})
    // The first screen, made from `contentSource`: the presenter connects to
    // its signals here.
    signal contentMade(Item item)
    readonly property StackView stack: loader.item

    // Opens the sheet with new content, even when it was already open.
    function present() {
        loader.active = false
        loader.active = true
        open()
    }

    focus: true
    unsavedChanges: stack && stack.depth > 0 ? stack.get(0).unsavedChanges ?? null : null
    closePolicy: holdsChanges ? Popup.NoAutoClose : Popup.CloseOnEscape
    onClosed: loader.active = false
    background: Rectangle {
        radius: 14
        color: OttavThemePaletteKey.background
    }

    contentItem: Loader {
        id: loader
        active: false
        focus: true
        // The screen's changes are asked about first.
        Keys.onEscapePressed: sheet.holdsChanges ? sheet.unsavedChanges.requestClose("") : sheet.close()
        sourceComponent: StackView {
            clip: true
            focus: true
            initialItem: sheet.content
            Component.onCompleted: {
                if (!sheet.content)
                    sheet.contentMade(push(sheet.contentSource, sheet.contentProperties, StackView.Immediate))
            }
        }
    }
}
