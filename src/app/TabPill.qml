import QtQuick
import Ottavel

// The shared look of the Hosts tab, the session chips and the split menu's
// label: a rounded pill, tinted by the accent while "on", its edge drawn
// as a ring in the accent while the keyboard is on it (inside the pill, so
// that the strip's clip never cuts it).
Rectangle {
    id: pill

    property bool isOn: false
    property bool hasFocusRing: false

    radius: 15
    color: isOn ? Qt.alpha(OttavThemePaletteKey.accent, 0.18)
                : Qt.alpha(OttavThemePaletteKey.elevatedSurface, 0.72)
    border.width: 1
    border.color: isOn ? Qt.alpha(OttavThemePaletteKey.accent, 0.45)
                       : Qt.alpha(OttavThemePaletteKey.secondaryText, 0.18)

    Rectangle {
        objectName: "tabFocusRing"
        visible: pill.hasFocusRing
        anchors.fill: parent
        radius: pill.radius
        color: "transparent"
        border.width: 2
        border.color: OttavThemePaletteKey.accent
    }
}
