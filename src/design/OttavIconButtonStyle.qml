import QtQuick
import Ottavel

// A round icon button for toolbars and rows, coloured by its tone.
OttavPressButtonStyle {
    id: control

    enum Tone { Neutral, Accent, Destructive }

    property int tone: OttavIconButtonStyle.Neutral
    // Width and height; screens use 34, and 28 to 32 where space is short.
    property real size: 34

    readonly property color toneColor: tone === OttavIconButtonStyle.Accent ? OttavThemePaletteKey.accent
                                     : tone === OttavIconButtonStyle.Destructive ? OttavThemePaletteKey.red
                                     : OttavThemePaletteKey.secondaryText
    readonly property color foreground: tone === OttavIconButtonStyle.Neutral ? OttavThemePaletteKey.primaryLabel
                                                                               : toneColor
    readonly property color fill: Qt.alpha(toneColor, tone === OttavIconButtonStyle.Neutral
                                           ? (down ? 0.2 : 0.1) : (down ? 0.22 : 0.12))
    readonly property color borderColor: Qt.alpha(toneColor, tone === OttavIconButtonStyle.Neutral ? 0.22 : 0.35)
    readonly property color shadowColor: tone === OttavIconButtonStyle.Accent ? Qt.alpha(OttavThemePaletteKey.accent, 0.16)
                                       : tone === OttavIconButtonStyle.Destructive ? Qt.alpha(OttavThemePaletteKey.red, 0.14)
                                       : Qt.alpha("black", OttavThemePaletteKey.isDark ? 0.22 : 0.08)

    pressedScale: 0.9
    pressedOpacity: 1
    focusRingRadius: width / 2 + focusRingOutset
    springResponse: 0.17
    dampingFraction: 0.62

    implicitWidth: size
    implicitHeight: size
    font.pixelSize: 15
    font.weight: Font.DemiBold
    icon.width: 17
    icon.height: 17

    contentItem: OttavButtonLabel {
        button: control
        color: control.foreground
    }

    background: Item {
        OttavShadow {
            anchors.fill: parent
            cornerRadius: width / 2
            color: control.shadowColor
            blur: control.down ? 1 : 3
            offsetY: control.down ? 0 : 1
        }
        Rectangle {
            objectName: "iconButtonCircle"
            anchors.fill: parent
            radius: width / 2
            color: control.fill
            border.width: 1
            border.color: control.borderColor
        }
    }
}
