import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A labelled picker row over rows of {value, title}. `value` is the chosen
// row's value; picking a row reports it through `picked`. Titles may come
// from data (host and key names) and show as plain text.
RowLayout {
    id: picker

    property string title
    property var options: []
    property var value
    signal picked(var value)

    Layout.fillWidth: true
    spacing: 10

    // On a narrow screen the box gives up width, down to its preferred
    // width, before the title is cut; elsewhere it grows to its maximum.
    Label {
        Layout.fillWidth: true
        Layout.minimumWidth: implicitWidth
        text: picker.title
        textFormat: Text.PlainText
        color: OttavThemePaletteKey.text
        font.pixelSize: 15
    }
    ComboBox {
        id: box
        objectName: "pickerBox"
        Layout.fillWidth: true
        Layout.preferredWidth: 110
        Layout.maximumWidth: 240
        model: picker.options
        textRole: "title"
        valueRole: "value"
        // Read through count too: the rows arrive after the first evaluation,
        // and indexOfValue alone would not be looked at again.
        currentIndex: count > 0 ? indexOfValue(picker.value) : -1
        onActivated: picker.picked(currentValue)

        contentItem: Label {
            leftPadding: 10
            rightPadding: box.indicator.width + 6
            text: box.displayText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: OttavThemePaletteKey.text
        }
        delegate: ItemDelegate {
            required property var modelData
            required property int index
            width: ListView.view ? ListView.view.width : implicitWidth
            highlighted: box.highlightedIndex === index
            contentItem: Label {
                text: modelData.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: OttavThemePaletteKey.text
            }
        }
    }
}
