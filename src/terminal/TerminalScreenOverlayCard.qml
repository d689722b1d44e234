import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A card laid over the terminal: the regular material with a hairline and
// a soft shadow.
Control {
    padding: 12
    background: Item {
        OttavShadow {
            anchors.fill: parent
            cornerRadius: 14
            color: Qt.alpha("black", 0.15)
            blur: 8
            offsetY: 3
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            // Opaque: no terminal text shows through.
            color: OttavThemePaletteKey.surface
            border.width: 1
            border.color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.2)
        }
    }
}
