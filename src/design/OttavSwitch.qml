import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// The app's on/off switch: while on, its track takes the theme's accent, so
// that on reads apart from off at a glance (the style fills it with a grey
// a shade darker than off's).
Switch {
    palette.dark: OttavThemePaletteKey.accent
}
