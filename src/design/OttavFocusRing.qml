import QtQuick
import Ottavel

// The ring in the accent that shows which control has the keyboard. It
// goes round its parent, `outset` outside the parent's edge (clear of a
// fill in the accent), or inside it for a negative outset, where a list's
// clip never cuts it. The owner says when it shows.
Rectangle {
    property real outset: 3

    x: -outset
    y: -outset
    z: 1
    width: parent ? parent.width + 2 * outset : 0
    height: parent ? parent.height + 2 * outset : 0
    color: "transparent"
    border.width: 2
    border.color: OttavThemePaletteKey.accent
}
