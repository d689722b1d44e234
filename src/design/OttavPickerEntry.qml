import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Ottavel

// An entry of a picker's list: its title in the theme's text colour,
// highlighted or not (the list's ring shows where the keyboard is). Qt's
// own entry painted a highlighted title in the highlighted-text colour:
// white on the pale highlight of a light theme. A title from data shows as
// plain text, its control and formatting characters written out.
ItemDelegate {
    id: entry

    required property T.ComboBox comboBox
    required property int index
    property string title

    width: ListView.view ? ListView.view.width : implicitWidth
    // The picker can go before its entries, as the screen that holds it closes.
    highlighted: comboBox !== null && comboBox.highlightedIndex === index
    contentItem: Label {
        text: OttavVisibleText.visible(entry.title)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: OttavThemePaletteKey.text
    }
}
