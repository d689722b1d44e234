import QtQuick
import Ottavel

// A capsule-like action button with a title and an optional icon, coloured
// by its tone. A disabled one drops its tone for the neutral greys, its
// title in the secondary text colour, before it fades as every button does:
// only faded, a light accent or the red on a dark theme (Dracula's purple)
// still looked like a live button.
OttavPressButtonStyle {
    id: control

    enum Tone { Primary, Secondary, Neutral, Destructive }
    enum Size { Compact, Regular }

    property int tone: OttavCapsuleButtonStyle.Primary
    property int size: OttavCapsuleButtonStyle.Regular

    readonly property bool isCompact: size === OttavCapsuleButtonStyle.Compact
    readonly property color accent: OttavThemePaletteKey.accent
    readonly property color red: OttavThemePaletteKey.red
    readonly property color secondaryText: OttavThemePaletteKey.secondaryText
    readonly property int shownTone: enabled ? tone : OttavCapsuleButtonStyle.Neutral

    readonly property color foreground: {
        if (!enabled)
            return secondaryText
        switch (tone) {
        case OttavCapsuleButtonStyle.Primary:
            return OttavThemePaletteKey.isDark ? Qt.alpha("black", 0.82) : "white"
        case OttavCapsuleButtonStyle.Secondary:
            return accent
        case OttavCapsuleButtonStyle.Destructive:
            return red
        default:
            return OttavThemePaletteKey.primaryLabel
        }
    }
    readonly property color fill: {
        switch (shownTone) {
        case OttavCapsuleButtonStyle.Primary:
            return down ? Qt.alpha(accent, 0.82) : accent
        case OttavCapsuleButtonStyle.Secondary:
            return Qt.alpha(accent, down ? 0.22 : 0.12)
        case OttavCapsuleButtonStyle.Destructive:
            return Qt.alpha(red, down ? 0.22 : 0.12)
        default:
            return Qt.alpha(secondaryText, down ? 0.2 : 0.1)
        }
    }
    readonly property color borderColor: {
        switch (shownTone) {
        case OttavCapsuleButtonStyle.Primary:
            return Qt.alpha("white", 0.22)
        case OttavCapsuleButtonStyle.Secondary:
            return Qt.alpha(accent, 0.34)
        case OttavCapsuleButtonStyle.Destructive:
            return Qt.alpha(red, 0.38)
        default:
            return Qt.alpha(secondaryText, 0.24)
        }
    }
    readonly property color shadowColor: {
        switch (shownTone) {
        case OttavCapsuleButtonStyle.Primary:
            return Qt.alpha(accent, 0.24)
        case OttavCapsuleButtonStyle.Secondary:
            return Qt.alpha(accent, 0.12)
        case OttavCapsuleButtonStyle.Destructive:
            return Qt.alpha(red, 0.14)
        default:
            return Qt.alpha("black", OttavThemePaletteKey.isDark ? 0.22 : 0.08)
        }
    }

    readonly property real cornerRadius: isCompact ? 10 : 13

    pressedScale: 0.94
    pressedOpacity: 1
    focusRingRadius: cornerRadius + focusRingOutset
    springResponse: 0.18
    dampingFraction: 0.64

    leftPadding: isCompact ? 10 : 14
    rightPadding: isCompact ? 10 : 14
    topPadding: isCompact ? 7 : 10
    bottomPadding: isCompact ? 7 : 10
    font.pixelSize: isCompact ? 12 : 15
    font.weight: isCompact ? Font.Bold : Font.DemiBold
    icon.width: font.pixelSize
    icon.height: font.pixelSize

    // One line; the title shrinks to `minimumTitleScale` of its size before
    // it is elided, as `titleElide` says.
    property real minimumTitleScale: 0.82
    property int titleElide: Text.ElideRight
    TextMetrics {
        id: titleMetrics
        font: control.font
        text: control.text
    }
    readonly property real titleWidth: Math.ceil(titleMetrics.advanceWidth)
    readonly property real titleScale: Math.max(minimumTitleScale, Math.min(1, (availableWidth - capsuleLabel.iconSpace)
                                                                  / Math.max(1, titleWidth)))

    // Sized for the full-size title, so that shrinking it never feeds back
    // into the size the button asks for.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            capsuleLabel.iconSpace + titleWidth + leftPadding + rightPadding)

    contentItem: OttavButtonLabel {
        id: capsuleLabel

        button: control
        color: control.foreground
        elide: control.titleElide
        font: Qt.font({
            family: control.font.family,
            weight: control.font.weight,
            pixelSize: control.font.pixelSize * control.titleScale
        })
    }

    background: Item {
        OttavShadow {
            anchors.fill: parent
            cornerRadius: control.cornerRadius
            color: control.shadowColor
            blur: control.down ? 1 : 5
            offsetY: control.down ? 0 : 2
        }
        Rectangle {
            objectName: "capsuleButtonShape"
            anchors.fill: parent
            radius: control.cornerRadius
            color: control.fill
            border.width: 1
            border.color: control.borderColor
        }
    }
}
