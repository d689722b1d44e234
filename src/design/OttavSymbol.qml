import QtQuick
import QtQuick.Controls.impl
import Ottavel

// A named symbol drawn from the glyphs of the installed fonts, so that the
// symbols the screens ask for ("server.rack", "hourglass", ...) look the
// same wherever the app runs; the few no font here draws (a paperclip, a
// book, a magnifying glass) are images of our own, tinted like the glyphs.
// Decorative: hidden from accessibility.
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
        "info.circle": { glyph: "\u2139", rotation: 0 },
        // A pentagon stood on its point.
        "lock.shield": { glyph: "\u2B1F", rotation: 180 },
        "doc.on.doc": { glyph: "\u2750", rotation: 0 },
        "point.topleft.down.curvedto.point.bottomright.up": { glyph: "\u2933", rotation: 0 },
        "plus": { glyph: "+", rotation: 0 },
        "magnifyingglass": { image: "icons/magnifyingglass.svg", rotation: 0 },
        "bolt.fill": { glyph: "\u26A1", rotation: 0 },
        "bolt.badge.clock": { glyph: "\u25F7", rotation: 0 },
        "command": { glyph: "\u2318", rotation: 0 },
        "mic.fill": { glyph: "\u25C9", rotation: 0 },
        "mic.circle.fill": { glyph: "\u25C9", rotation: 0 },
        "waveform": { glyph: "\u223F", rotation: 0 },
        "stop.circle.fill": { glyph: "\u25A3", rotation: 0 },
        // A return arrow: the insertion sign drew at half the size of the
        // other symbols in every font here.
        "text.insert": { glyph: "\u21B5", rotation: 0 },
        "play.circle.fill": { glyph: "\u25B6", rotation: 0 },
        "play.fill": { glyph: "\u25B6", rotation: 0 },
        "stop.fill": { glyph: "\u25A0", rotation: 0 },
        "exclamationmark.triangle": { glyph: "\u26A0", rotation: 0 },
        "arrow.clockwise": { glyph: "\u21BB", rotation: 0 },
        "arrow.up.circle.fill": { glyph: "\u2B06", rotation: 0 },
        "arrow.down.circle.fill": { glyph: "\u2B07", rotation: 0 },
        "trash": { glyph: "\u2717", rotation: 0 },
        "trash.fill": { glyph: "\u2717", rotation: 0 },
        "pencil": { glyph: "\u270E", rotation: 0 },
        "printer.fill": { glyph: "\u25A4", rotation: 0 },
        "hammer.fill": { glyph: "\u2692", rotation: 0 },
        "doc.text.fill": { glyph: "\u2263", rotation: 0 },
        "terminal.fill": { glyph: "\u2328", rotation: 0 },
        "gearshape.fill": { glyph: "\u2699", rotation: 0 },
        "wrench.and.screwdriver.fill": { glyph: "\u2325", rotation: 0 },
        "network": { glyph: "\u260D", rotation: 0 },
        "chart.bar.fill": { glyph: "\u25A6", rotation: 0 },
        "flame.fill": { glyph: "\u2668", rotation: 0 },
        "star.fill": { glyph: "\u2605", rotation: 0 },
        "point.3.connected.trianglepath.dotted": { glyph: "\u2234", rotation: 0 },
        "xmark.circle": { glyph: "\u2297", rotation: 0 },
        "tray": { glyph: "\u25AD", rotation: 0 },
        "square.and.arrow.down": { glyph: "\u2913", rotation: 0 },
        // The Chiron sign, drawn as a key lying on its side.
        "key.horizontal": { glyph: "\u26B7", rotation: -90 },
        "key.horizontal.fill": { glyph: "\u26B7", rotation: -90 },
        "doc.text": { glyph: "\u2263", rotation: 0 },
        "square.and.arrow.up": { glyph: "\u2912", rotation: 0 },
        "doc.on.clipboard": { glyph: "\u274F", rotation: 0 },
        "keyboard": { glyph: "\u2328", rotation: 0 },
        "plus.rectangle.on.rectangle": { glyph: "\u2295", rotation: 0 },
        "rectangle.split.1x2": { glyph: "\u229F", rotation: 0 },
        "chevron.left": { glyph: "\u2039", rotation: 0 },
        "chevron.right": { glyph: "\u203A", rotation: 0 },
        "rectangle.portrait.and.arrow.right": { glyph: "\u21E5", rotation: 0 },
        "text.cursor": { glyph: "\u2336", rotation: 0 },
        "questionmark.circle": { glyph: "?", rotation: 0 },
        "questionmark.circle.fill": { glyph: "?", rotation: 0 },
        "gearshape": { glyph: "\u2699", rotation: 0 },
        "square.grid.2x2": { glyph: "\u229E", rotation: 0 },
        "folder": { glyph: "\u25A5", rotation: 0 },
        "paperclip": { image: "icons/paperclip.svg", rotation: 0 },
        "book.closed": { image: "icons/book.closed.svg", rotation: 0 },
        "paintpalette": { glyph: "\u25D0", rotation: 0 },
        "doc.badge.plus": { glyph: "\u2295", rotation: 0 },
        "photo.on.rectangle": { glyph: "\u25A8", rotation: 0 },
        "camera": { glyph: "\u25CE", rotation: 0 },
        "video": { glyph: "\u25B7", rotation: 0 },
        // The SFTP browser's.
        "folder.fill": { glyph: "\u25A4", rotation: 0 },
        "link": { glyph: "\u260D", rotation: 0 },
        "ellipsis.circle": { glyph: "\u22EF", rotation: 0 },
        "tray.full": { glyph: "\u2338", rotation: 0 },
        "arrow.down.doc": { glyph: "\u21A7", rotation: 0 },
        "arrow.up.doc": { glyph: "\u21A5", rotation: 0 },
        "folder.badge.plus": { glyph: "\u229E", rotation: 0 },
        "pencil.and.outline": { glyph: "\u270E", rotation: 0 },
        // The file dialogs'.
        "checkmark": { glyph: "\u2713", rotation: 0 },
        "arrow.up": { glyph: "\u2191", rotation: 0 },
        "house": { glyph: "\u2302", rotation: 0 }
    })
    readonly property var entry: glyphs[name] ?? { glyph: "", rotation: 0 }
    readonly property bool isImage: entry.image !== undefined

    // An image takes the room of one wide character.
    text: isImage ? "\u2003" : entry.glyph
    rotation: entry.rotation
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true

    IconImage {
        anchors.centerIn: parent
        visible: symbol.isImage
        source: symbol.isImage ? symbol.entry.image : ""
        sourceSize: Qt.size(symbol.font.pixelSize, symbol.font.pixelSize)
        color: symbol.color
    }
}
