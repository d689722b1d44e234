import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Ottavel

// The frame of the app's modal sheets: as wide as the window up to
// `maxWidth`, and as tall as the window less `topGap` once the window is
// taller than 700. On a wide window it sits in the middle; on a window no
// wider than the sheet (a phone) it rises from the bottom edge, as a phone's
// sheets do, so that no strip of the screen behind shows under it.
Popup {
    property real maxWidth: 640
    property real topGap: 48

    parent: T.Overlay.overlay
    width: parent ? Math.min(parent.width, maxWidth) : maxWidth
    height: parent ? (parent.height > 700 ? parent.height - topGap : parent.height) : 480
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? (width >= parent.width ? parent.height - height : Math.round((parent.height - height) / 2)) : 0
    modal: true
    padding: 0

    // A picker's list open over the sheet takes the input from it without
    // dimming: the sheet is then drawn dimmed over the window as before.
    T.Overlay.modeless: Rectangle {
        color: Color.transparent(palette.shadow, 0.5)
    }
}
