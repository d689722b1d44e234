import QtQuick
import Ottavel

// The connection state of a session as a small round mark: the state's
// symbol in its tint over a faint disc of the same tint. Decorative; the
// chip and the focus badge say the state in words.
Item {
    id: badge

    // A TerminalSessionStatus raw value.
    required property string status
    // The session's connection waits on the person: a question mark, in
    // orange, whatever the status.
    property bool isAwaitingAnswer: false

    readonly property string symbolName: {
        if (isAwaitingAnswer)
            return "questionmark.circle.fill"
        switch (status) {
        case "connected": return "checkmark.circle.fill"
        case "reconnecting": return "arrow.clockwise.circle.fill"
        case "disconnected": return "exclamationmark.circle.fill"
        case "closing": return "xmark.circle.fill"
        default: return "hourglass"
        }
    }
    // The standard system colours of the palette's light or dark look.
    readonly property color tint: {
        const dark = OttavThemePaletteKey.isDark
        if (isAwaitingAnswer)
            return dark ? "#FF9F0A" : "#FF9500"
        switch (status) {
        case "connected": return dark ? "#30D158" : "#34C759"
        case "reconnecting": return dark ? "#FF9F0A" : "#FF9500"
        case "disconnected": return OttavThemePaletteKey.red
        case "closing": return Qt.alpha(OttavThemePaletteKey.primaryLabel, 0.6)
        default: return OttavThemePaletteKey.accent
        }
    }

    implicitWidth: 20
    implicitHeight: 20
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.alpha(badge.tint, 0.16)
    }
    OttavSymbol {
        anchors.centerIn: parent
        name: badge.symbolName
        color: badge.tint
        font.pixelSize: 11
        font.bold: true
    }
}
