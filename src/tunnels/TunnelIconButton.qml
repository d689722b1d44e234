import QtQuick
import Ottavel

// A round icon-only button of the tunnel screens; its title is spoken, the
// symbol is drawn.
OttavIconButtonStyle {
    id: button

    property string symbol

    Accessible.name: text
    contentItem: OttavSymbol {
        name: button.symbol
        color: button.foreground
        font.pixelSize: 14
    }
}
