import QtQuick
import Ottavel

// Guards what a person typed or changed in a sheet and has not saved: its
// owner's Cancel, Escape on its sheet and the window's close ask "Discard
// Changes?" first, Cancel the default. Cancel keeps the owner open with
// everything in it; Discard says `discarded`, on which the owner closes.
// With nothing changed, requestClose says `discarded` at once.
//
// The owner either binds `edited`, or hands its values in `form` and calls
// takeFormAtStart() once they are loaded: it is then edited while they
// differ. A secret goes into `form` as whether it is set, never as itself.
OttavAlert {
    id: alert

    property var form
    property string formAtStart
    property bool edited: formAtStart !== "" && JSON.stringify(form) !== formAtStart
    // What the question says is lost, after why the owner is closing.
    property string detail: qsTr("Your changes haven't been saved.")
    property string closingReason
    property bool isAsking: false
    property bool isDiscarded: false
    // Held in the window's unsaved work while edited and not discarded.
    readonly property bool holdsChanges: edited && !isDiscarded

    // Discard was chosen (or there was nothing to lose).
    signal discarded()
    // Cancel was chosen, or the question put away with Escape.
    signal keptEditing()

    function takeFormAtStart() {
        formAtStart = JSON.stringify(form)
    }
    // Asks first when edited; `reason` leads the question.
    function requestClose(reason) {
        if (!edited) {
            discarded()
            return
        }
        closingReason = reason
        isAsking = true
    }
    // The window is closing: asked by UnsavedWork.
    function askBeforeQuit() {
        requestClose(qsTr("Ottavel is quitting."))
    }
    function keepEditing() {
        isAsking = false
        UnsavedWork.quitDeclined()
        keptEditing()
    }

    onHoldsChangesChanged: holdsChanges ? UnsavedWork.hold(alert) : UnsavedWork.release(alert)

    objectName: "discardChangesAlert"
    title: qsTr("Discard Changes?")
    message: closingReason + (closingReason !== "" ? " " : "") + detail
    wanted: isAsking
    // Still asked: put away by Escape.
    onClosed: if (isAsking) keepEditing()
    defaultItem: keepEditingButton

    OttavCapsuleButtonStyle {
        objectName: "discardChangesButton"
        text: qsTr("Discard")
        tone: OttavCapsuleButtonStyle.Destructive
        focusPolicy: Qt.TabFocus
        onClicked: {
            alert.isAsking = false
            alert.isDiscarded = true
            alert.discarded()
        }
    }
    OttavCapsuleButtonStyle {
        id: keepEditingButton
        objectName: "keepEditingButton"
        text: qsTr("Cancel")
        // Drawn as the default: it is the one Return presses.
        tone: OttavCapsuleButtonStyle.Primary
        onClicked: alert.keepEditing()
    }
}
