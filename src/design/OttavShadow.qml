import QtQuick
import Ottavel

// A soft shadow under a rounded shape, drawn as a few widening rounded
// rectangles of falling opacity (this Qt has no blur effect module). Fill
// the shape's bounds with it and put the shape above.
Item {
    id: shadow

    property color color: "black"
    property real cornerRadius: 0
    // How far the shadow spreads beyond the shape.
    property real blur: 3
    property real offsetY: 0

    readonly property int layers: 4

    Repeater {
        model: shadow.blur > 0 ? shadow.layers : 1

        Rectangle {
            readonly property real spread: shadow.blur * (index + 1) / shadow.layers

            x: -spread / 2
            y: shadow.offsetY - spread / 2
            width: shadow.width + spread
            height: shadow.height + spread
            radius: shadow.cornerRadius + spread / 2
            color: Qt.alpha(shadow.color, shadow.color.a / shadow.layers)
        }
    }
}
