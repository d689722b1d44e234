import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A labelled picker row over rows of {value, title}. `value` is the chosen
// row's value; picking a row reports it through `picked`. Titles may come
// from data (host and key names): they show as plain text, their control
// and bidirectional formatting characters written out.
//
// The box is as wide as its longest row, so no choice is cut; where the
// title and that box do not fit side by side, the box goes under the title
// across the whole row.
Item {
    id: picker

    property string title
    property var options: []
    property var value
    signal picked(var value)

    // The room the longest row's title needs in the box.
    readonly property real boxWidth: {
        let widest = 0
        for (const option of options)
            widest = Math.max(widest, optionMetrics.advanceWidth(OttavVisibleText.visible(option.title)))
        return Math.max(110, Math.ceil(widest) + boxLabel.leftPadding + boxLabel.rightPadding + box.leftPadding
                        + box.rightPadding)
    }
    readonly property real spacing: 10
    readonly property real titleWidth: Math.ceil(titleMetrics.advanceWidth(title))
    readonly property bool isStacked: titleWidth + spacing + boxWidth > width

    Layout.fillWidth: true
    implicitWidth: titleWidth + spacing + boxWidth
    implicitHeight: isStacked ? titleLabel.height + 6 + box.implicitHeight
                              : Math.max(titleLabel.height, box.implicitHeight)

    FontMetrics {
        id: optionMetrics
        font: box.font
    }
    FontMetrics {
        id: titleMetrics
        font: titleLabel.font
    }

    Label {
        id: titleLabel
        width: picker.isStacked ? picker.width : picker.width - box.width - picker.spacing
        y: picker.isStacked ? 0 : (picker.height - height) / 2
        text: picker.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: OttavThemePaletteKey.text
        font.pixelSize: 15
    }
    ComboBox {
        id: box
        objectName: "pickerBox"
        x: picker.width - width
        y: picker.isStacked ? titleLabel.height + 6 : (picker.height - height) / 2
        width: picker.isStacked ? picker.width : picker.boxWidth
        model: picker.options
        textRole: "title"
        valueRole: "value"
        // Read through count too: the rows arrive after the first evaluation,
        // and indexOfValue alone would not be looked at again.
        currentIndex: count > 0 ? indexOfValue(picker.value) : -1
        onActivated: picker.picked(currentValue)
        Accessible.name: picker.title

        contentItem: Label {
            id: boxLabel
            leftPadding: 10
            rightPadding: box.indicator.width + 6
            text: OttavVisibleText.visible(box.displayText)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: OttavThemePaletteKey.text
        }
        popup: OttavPickerPopup {
            box: box
        }
        delegate: OttavPickerEntry {
            required property var modelData
            title: modelData.title
        }
    }
}
