import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One note with its symbol: a skipped block, a line that is not applied, or
// a hint about an entry. Title and detail may come from the file.
RowLayout {
    id: note

    property string title
    property string detail
    property string symbol
    // "orange" or "secondary".
    property string tint

    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ", " + detail

    OttavSymbol {
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: 16
        name: note.symbol
        color: note.tint === "orange" ? (OttavThemePaletteKey.isDark ? "#FF9F0A" : "#FF9500")
                                      : OttavThemePaletteKey.secondaryText
        font.pixelSize: 13
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Label {
            Layout.fillWidth: true
            text: note.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            text: note.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 12
        }
    }
}
