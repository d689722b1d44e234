import QtQuick
import Ottavel

// A key's label as the accessory bar writes it. A lone arrow is drawn as the
// up arrow turned to point its way: fonts draw ← and → about half as tall as
// ↑ and ↓ and lower on the line, so the four read as one set only when they
// are one glyph.
Text {
    id: caption

    // The label: "Esc", "Pg↑", a lone arrow.
    required property string label

    readonly property int turn: ["\u2191", "\u2192", "\u2193", "\u2190"].indexOf(label)

    text: turn >= 0 ? "\u2191" : label
    rotation: Math.max(0, turn) * 90
    textFormat: Text.PlainText
    font.family: "monospace"
    font.weight: Font.DemiBold
}
