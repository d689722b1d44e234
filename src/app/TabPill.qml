import QtQuick
import Ottavel

// The shared look of the Hosts tab, the session chips and the split menu's
// label: a rounded pill, tinted by the accent while "on".
Rectangle {
    property bool isOn: false

    radius: 15
    color: isOn ? Qt.alpha(OttavThemePaletteKey.accent, 0.18)
                : Qt.alpha(OttavThemePaletteKey.elevatedSurface, 0.72)
    border.width: 1
    border.color: isOn ? Qt.alpha(OttavThemePaletteKey.accent, 0.45)
                       : Qt.alpha(OttavThemePaletteKey.secondaryText, 0.18)
}
