import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// An explanatory caption under form rows: caption size, secondary colour.
Label {
    Layout.fillWidth: true
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: OttavThemePaletteKey.secondaryText
    font.pixelSize: 12
}
