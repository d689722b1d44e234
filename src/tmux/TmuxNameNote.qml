import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// Under a field for a tmux session name: the name the app will use instead
// of the typed one (letters, digits, "-" and "_" are kept; an empty name
// becomes "main"), or that another session has that name already, shown
// while either is so.
Label {
    required property string typedName
    required property string usedName
    // Another session runs under the name used.
    property bool isTaken: false
    readonly property bool changesName: typedName !== usedName

    width: parent ? parent.width : implicitWidth
    visible: changesName || isTaken
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: OttavThemePaletteKey.secondaryText
    font.pixelSize: 12
}
