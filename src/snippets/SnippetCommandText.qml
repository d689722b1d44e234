import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A command shown exactly as it is: monospaced, not wrapped (long lines are
// reached by scrolling sideways), selectable for copying, and with any
// control character other than a tab or a line break written out ("^U"),
// since it would act as a key rather than show.
Flickable {
    id: view

    property string text

    Layout.fillWidth: true
    implicitHeight: commandText.implicitHeight + 8
    contentWidth: Math.max(width, commandText.implicitWidth)
    contentHeight: implicitHeight
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.horizontal: ScrollBar {
        policy: ScrollBar.AsNeeded
    }

    TextEdit {
        id: commandText
        y: 4
        width: view.contentWidth
        text: OttavVisibleText.visibleLines(view.text)
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.NoWrap
        font.family: "monospace"
        font.pixelSize: 12
        color: OttavThemePaletteKey.text
        selectionColor: Qt.alpha(OttavThemePaletteKey.accent, 0.35)
        selectedTextColor: OttavThemePaletteKey.text
    }
}
