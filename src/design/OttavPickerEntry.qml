import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// An entry of a picker's list: its title in the theme's text colour,
// highlighted or not (the list's ring shows where the keyboard is). Qt's
// own entry painted a highlighted title in the highlighted-text colour:
// white on the pale highlight of a light theme. A title from data shows as
// plain text, its control and formatting characters written out.
ItemDelegate {
    id: entry

    property string title

    width: ListView.view ? ListView.view.width : implicitWidth
    // The picker's list follows the box's highlighted entry. Read from the
    // list, which each entry keeps attached: the box may go before its
    // entries do.
    highlighted: ListView.isCurrentItem
    contentItem: Label {
        text: OttavVisibleText.visible(entry.title)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: OttavThemePaletteKey.text
    }
}
