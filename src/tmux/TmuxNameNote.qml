import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// Under a field for a tmux session name: the name the app will use instead
// of the typed one, shown only while the two differ (letters, digits, "-"
// and "_" are kept; an empty name becomes "main").
Label {
    required property string typedName
    required property string usedName
    readonly property bool changesName: typedName !== usedName

    width: parent ? parent.width : implicitWidth
    visible: changesName
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: OttavThemePaletteKey.secondaryText
    font.pixelSize: 12
}
