import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A scrolling container (a list or a form) over the theme's background
// instead of a background of its own.
ScrollView {
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }
}
