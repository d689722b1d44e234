import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A text field that holds one line (a name, an address, a value): what is
// pasted, committed by an input method or dropped keeps its first line,
// without control characters, and a short note just under the field's box
// says for a few seconds when something was left out. Typed keys are the
// field's own; text set from code is not looked at.
TextField {
    id: field

    // The room the note takes under the field's box while it shows. The
    // field grows by it, so what follows in a form or an alert moves down
    // and the note covers nothing: drawn over what lay above the field, it
    // hid an alert's title and a form's field for its few seconds.
    readonly property real noteRoom: note.visible ? note.height + 4 : 0
    // Something was left out; the note shows.
    signal leftOut()

    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
    selectByMouse: true
    bottomInset: noteRoom
    bottomPadding: padding + noteRoom

    OttavTextInputFilter {
        target: field
        onLeftOut: {
            note.visible = true
            noteTimer.restart()
            field.leftOut()
        }
    }

    Rectangle {
        id: note
        objectName: "leftOutNote"
        visible: false
        anchors.bottom: parent.bottom
        // As wide as its text on one line, at most the field's width: the
        // label's own implicit width follows its wrapping, so a line's
        // advance is measured apart.
        width: Math.min(field.width, Math.ceil(noteLine.advanceWidth) + 2 * noteText.x)
        height: noteText.implicitHeight + 2 * noteText.y
        radius: 8
        color: OttavThemePaletteKey.elevatedSurface
        border.width: 1
        border.color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.3)
        Accessible.role: Accessible.AlertMessage
        Accessible.name: noteText.text

        Label {
            id: noteText
            x: 10
            y: 6
            width: parent.width - 2 * x
            text: qsTr("Pasted as one line: only its first line is kept, without control characters.")
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.text
            font.pixelSize: 12
        }
        TextMetrics {
            id: noteLine
            font: noteText.font
            text: noteText.text
        }
        Timer {
            id: noteTimer
            interval: 5000
            onTriggered: note.visible = false
        }
    }
}
