import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Ottavel

// The scroll bar of the app's lists and sheets: shown whenever the content
// is longer than the view, so a long list says where it is, and dragged,
// clicked or wheeled like a desktop scroll bar; it widens under the pointer.
T.ScrollBar {
    id: control

    readonly property bool isNeeded: size < 1.0

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    padding: 2
    visible: isNeeded && policy !== T.ScrollBar.AlwaysOff
    // A thumb of a few rows' height however long the list.
    minimumSize: orientation === Qt.Horizontal ? 28 / Math.max(width, 1) : 28 / Math.max(height, 1)
    Accessible.name: qsTr("Scroll bar")

    contentItem: Rectangle {
        objectName: "scrollBarThumb"
        implicitWidth: control.hovered || control.pressed ? 8 : 5
        implicitHeight: control.hovered || control.pressed ? 8 : 5
        radius: Math.min(width, height) / 2
        color: OttavThemePaletteKey.secondaryText
        opacity: control.pressed ? 0.9 : control.active || control.hovered ? 0.7 : 0.45
    }
}
