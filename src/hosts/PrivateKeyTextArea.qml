import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// The text area of an OpenSSH private key (the host editor's and the key
// import sheet's): monospaced, wrapped anywhere, unchecked by spelling, and
// never holding more than a key text may be. Whatever would take it past
// that (typed, pasted, dropped) is not added, and a note under it says so
// until the text next changes.
Column {
    id: field

    property alias text: area.text
    property real minimumAreaHeight: 120

    function clear() { area.clear() }

    spacing: 6

    TextArea {
        id: area
        objectName: "privateKeyArea"
        width: field.width
        height: Math.max(field.minimumAreaHeight, implicitHeight)
        wrapMode: TextEdit.WrapAnywhere
        textFormat: TextEdit.PlainText
        font.family: "monospace"
        font.pixelSize: 12
        color: OttavThemePaletteKey.text
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
        selectByMouse: true
        Accessible.name: qsTr("OpenSSH private key")
        // A key text holds no tab: Tab and Shift+Tab move on, as in the
        // form's other fields, rather than keeping the keyboard here.
        Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
        Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
        background: Rectangle {
            radius: 8
            color: OttavThemePaletteKey.elevatedSurface
            border.width: area.activeFocus ? 1 : 0
            border.color: OttavThemePaletteKey.accent
        }
        onTextChanged: refusal.visible = false

        PrivateKeyTextLimit {
            target: area
            onRefused: refusal.visible = true
        }
    }

    HostFormCaption {
        id: refusal
        objectName: "privateKeyRefusal"
        width: field.width
        visible: false
        text: qsTr("Not added: the key text would be over 1 MiB, far more than a private key.")
        color: OttavThemePaletteKey.red
    }
}
