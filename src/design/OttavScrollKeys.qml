import QtQuick
import Ottavel

// The keys that read a text taller than its view: Up and Down scroll it by
// a line, Page Up and Page Down by a screenful less a line (the line last in
// view stays in view), Home and End to either end. Its owner hands it the
// keys that reach it from whatever has the keyboard (a button below the
// text), where nothing took them before:
//
//     Keys.onPressed: event => scrollKeys.handle(event)
QtObject {
    required property Flickable flickable
    readonly property real lineStep: 40

    function scrollBy(delta) {
        const bottom = Math.max(0, flickable.contentHeight - flickable.height)
        flickable.contentY = Math.max(0, Math.min(bottom, flickable.contentY + delta))
    }

    // Scrolls for the event's key and takes it; leaves every other key, and
    // every key while the text fits, to the owner.
    function handle(event) {
        const page = Math.max(flickable.height - lineStep, lineStep)
        const steps = {
            [Qt.Key_Up]: -lineStep, [Qt.Key_Down]: lineStep,
            [Qt.Key_PageUp]: -page, [Qt.Key_PageDown]: page,
            [Qt.Key_Home]: -flickable.contentHeight, [Qt.Key_End]: flickable.contentHeight
        }
        if (flickable.contentHeight <= flickable.height + 1 || steps[event.key] === undefined
                || event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return
        scrollBy(steps[event.key])
        event.accepted = true
    }
}
