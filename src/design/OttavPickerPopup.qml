import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Ottavel

// The list of a drop-down picker (a ComboBox's popup): under its box, as
// wide as the box, moved up and cut short as the window's inset needs; a
// list longer than that room scrolls as a menu's does. Modal, without
// dimming: a drag or a wheel on it acts on the list alone, never on the
// sheet behind (a modal sheet kept the wheel from it, and a drag scrolled
// the sheet from under it), and a press outside only closes it.
T.Popup {
    id: popup

    required property T.ComboBox box

    y: box.height
    width: box.width
    height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding,
                     box.Window.height - topMargin - bottomMargin)
    margins: 12
    padding: 4
    modal: true
    dim: false

    contentItem: OttavPopupList {
        model: popup.box.delegateModel
        currentIndex: popup.box.highlightedIndex
    }

    background: OttavPopupSurface {}
}
