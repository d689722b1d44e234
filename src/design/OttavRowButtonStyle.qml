import QtQuick
import Ottavel

// A tappable list row: the whole row reacts, and a rounded accent wash shows
// while it is held. The label keeps its own font and colours. Its focus
// ring follows the wash's edge, inside the row, where a list's clip never
// cuts it.
OttavPressButtonStyle {
    id: control

    pressedScale: 0.985
    pressedOpacity: 0.88
    springResponse: 0.16
    dampingFraction: 0.72
    focusRingOutset: 0
    focusRingRadius: 12

    topPadding: 2
    bottomPadding: 2

    background: Rectangle {
        objectName: "rowButtonWash"
        radius: 12
        color: control.down ? Qt.alpha(OttavThemePaletteKey.accent, 0.12) : "transparent"
    }
}
