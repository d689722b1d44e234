import QtQuick
import Ottavel

// The surface of a menu or of a picker's list: raised above whatever lies
// under it in every theme, by the raised colour, an edge that shows and a
// shadow. In the window's own colour with an edge a shade darker, a menu
// had no visible edge in a dark theme (Dracula, Nord), and its entries
// seemed to sit on the terminal's text under it. A dark theme's shadow
// hardly shows on its dark window (One Dark's raised colour is a shade off
// its window's), so there the edge is wider and stronger.
Rectangle {
    radius: 8
    color: OttavThemePaletteKey.elevatedSurface
    border.width: OttavThemePaletteKey.isDark ? 2 : 1
    border.color: Qt.alpha(OttavThemePaletteKey.secondaryText, OttavThemePaletteKey.isDark ? 0.9 : 0.6)

    OttavShadow {
        anchors.fill: parent
        // Under the surface, not over it.
        z: -1
        cornerRadius: parent.radius
        blur: 12
        offsetY: 4
        color: Qt.alpha("black", OttavThemePaletteKey.isDark ? 0.5 : 0.2)
    }
}
