import QtQuick
import Ottavel

// The tunnel screens' colours for a phase tone: "green" listening,
// "orange" starting, stopping and warnings, "red" failed, "secondary" idle
// and explanatory text. The standard system colours of the palette's look.
QtObject {
    property string tone

    readonly property color color: {
        const dark = OttavThemePaletteKey.isDark
        switch (tone) {
        case "green": return dark ? "#30D158" : "#34C759"
        case "orange": return dark ? "#FF9F0A" : "#FF9500"
        case "red": return OttavThemePaletteKey.red
        default: return OttavThemePaletteKey.secondaryText
        }
    }
}
