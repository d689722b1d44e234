import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A symbol before a text, both in one tone: phase lines, status badges and
// the orange warnings of the tunnel screens. The text is data: plain text,
// wrapped.
Item {
    id: label

    property string symbol
    property string text
    property string tone: "orange"
    property real pixelSize: 12
    property int weight: Font.Normal
    readonly property color color: toneColor.color

    implicitWidth: glyph.width + 6 + caption.implicitWidth
    implicitHeight: Math.max(glyph.implicitHeight, caption.implicitHeight)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    TunnelTone {
        id: toneColor
        tone: label.tone
    }
    OttavSymbol {
        id: glyph
        anchors.left: parent.left
        anchors.top: parent.top
        width: implicitWidth
        name: label.symbol
        color: label.color
        font.pixelSize: label.pixelSize
    }
    Label {
        id: caption
        anchors.left: glyph.right
        anchors.leftMargin: 6
        anchors.right: parent.right
        text: label.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: label.color
        font.pixelSize: label.pixelSize
        font.weight: label.weight
        Accessible.ignored: true
    }
}
