import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Ottavel

// A button's icon and title side by side, centred. The title is shown
// verbatim (never as markup) on one line and elided (at its end unless
// `elide` says otherwise) when it does not fit.
Item {
    id: label

    required property T.AbstractButton button
    property color color
    property font font: button.font
    property int elide: Text.ElideRight

    readonly property bool hasIcon: button.icon.name !== "" || button.icon.source.toString() !== ""
    readonly property real iconSpace: hasIcon ? button.icon.width + (title.text !== "" ? button.spacing : 0) : 0

    implicitWidth: iconSpace + title.implicitWidth
    implicitHeight: Math.max(hasIcon ? button.icon.height : 0, title.implicitHeight)

    Row {
        anchors.centerIn: parent
        spacing: label.iconSpace > 0 && title.text !== "" ? label.button.spacing : 0

        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            visible: label.hasIcon
            name: label.button.icon.name
            source: label.button.icon.source
            sourceSize: Qt.size(label.button.icon.width, label.button.icon.height)
            color: label.color
        }
        Text {
            id: title

            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, label.width - label.iconSpace))
            visible: text !== ""
            text: label.button.text
            textFormat: Text.PlainText
            elide: label.elide
            maximumLineCount: 1
            font: label.font
            color: label.color
        }
    }
}
