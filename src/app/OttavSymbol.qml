import QtQuick
import Ottavel

// A named symbol drawn from the glyphs of the installed fonts, so that the
// symbols the screens ask for ("server.rack", "hourglass", ...) look the
// same wherever the app runs. Decorative: hidden from accessibility.
Text {
    id: symbol

    // The symbol's name; an unknown name draws nothing.
    property string name

    readonly property var glyphs: ({
        "server.rack": { glyph: "\u2630", rotation: 0 },
        // A bow tie stood on end.
        "hourglass": { glyph: "\u29D3", rotation: 90 },
        "checkmark.circle.fill": { glyph: "\u2714", rotation: 0 },
        "arrow.clockwise.circle.fill": { glyph: "\u21BB", rotation: 0 },
        "exclamationmark.circle.fill": { glyph: "!", rotation: 0 },
        "xmark.circle.fill": { glyph: "\u2715", rotation: 0 },
        "xmark": { glyph: "\u2715", rotation: 0 },
        "rectangle": { glyph: "\u25AD", rotation: 0 },
        "rectangle.split.2x1": { glyph: "\u25EB", rotation: 0 },
        "exclamationmark.triangle.fill": { glyph: "\u26A0", rotation: 0 },
        "arrow.uturn.forward": { glyph: "\u21AA", rotation: 0 },
        "info.circle": { glyph: "\u24D8", rotation: 0 },
        "lock.shield": { glyph: "\u26BF", rotation: 0 },
        "doc.on.doc": { glyph: "\u2750", rotation: 0 },
        "point.topleft.down.curvedto.point.bottomright.up": { glyph: "\u2933", rotation: 0 },
        // The Chiron sign, drawn as a key lying on its side.
        "key.horizontal": { glyph: "\u26B7", rotation: -90 },
        "key.horizontal.fill": { glyph: "\u26B7", rotation: -90 }
    })
    readonly property var entry: glyphs[name] ?? { glyph: "", rotation: 0 }

    text: entry.glyph
    rotation: entry.rotation
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
