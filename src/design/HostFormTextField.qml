import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A full-width text field of a form: no completion or capitalisation, as
// the fields hold addresses, names and commands. Its title names what it
// holds: the placeholder while it is empty, a small label above the text
// once it is filled, so a filled form still says which value is which. It
// holds one line, as every OttavOneLineTextField.
OttavOneLineTextField {
    id: field

    property string title: placeholderText
    readonly property bool showsTitle: title !== "" && text !== ""

    Layout.fillWidth: true
    font.pixelSize: 15
    color: OttavThemePaletteKey.text
    placeholderTextColor: OttavThemePaletteKey.secondaryText
    // The same height with and without the label: the text moves down
    // into the room the label leaves.
    topPadding: showsTitle ? 19 : 12
    bottomPadding: (showsTitle ? 5 : 12) + noteRoom

    Label {
        objectName: "fieldTitle"
        visible: field.showsTitle
        x: field.leftPadding
        y: 4
        width: field.availableWidth
        text: field.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: OttavThemePaletteKey.secondaryText
        font.pixelSize: 11
        Accessible.ignored: true
    }

    Accessible.name: title

    // The note is part of the field and scrolls with it, so it shows only
    // where the field does; the form's scroll view (the first holder that
    // can show an item) brings the field into view, and again once the
    // form has given it the note's room.
    function showInForm() {
        for (let holder = parent; holder; holder = holder.parent) {
            if (typeof holder.showItem === "function") {
                holder.showItem(field, 0)
                return
            }
        }
    }
    onLeftOut: showInForm()
    onHeightChanged: if (noteRoom > 0) showInForm()

    // Tab into a filled field selects what it holds, so that typing
    // replaces it (a port's 22) rather than adding to it.
    onActiveFocusChanged: {
        if (activeFocus && (focusReason === Qt.TabFocusReason || focusReason === Qt.BacktabFocusReason))
            selectAll()
    }

    background: Rectangle {
        radius: 8
        color: OttavThemePaletteKey.elevatedSurface
        border.width: field.activeFocus ? 1 : 0
        border.color: OttavThemePaletteKey.accent
    }
}
