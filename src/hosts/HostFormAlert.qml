import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Ottavel

// An alert with one "OK" button, shown whenever `message` becomes
// non-empty. Closing it in any way reports `dismissed`, whose handler
// clears the message.
Dialog {
    id: alert

    property string message
    signal dismissed()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 360, 420)
    modal: true
    standardButtons: Dialog.Ok
    onMessageChanged: if (message !== "") open()
    onClosed: dismissed()

    Label {
        width: parent.width
        text: alert.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: OttavThemePaletteKey.text
    }
}
