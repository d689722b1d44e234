import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A segmented control: a row of choices of which one is chosen, drawn raised.
// A click on another choice says `picked`; a click on the chosen one leaves
// it chosen (the segments are not checkable, so no click unchecks one and
// breaks its tie to `value`).
Rectangle {
    id: control

    // The choices: { value, title } each, with a `symbol` name drawn before
    // the title where given. A segment's objectName is `segmentName`
    // followed by its value, where `segmentName` is set.
    property var options: []
    property var value
    property string segmentName

    signal picked(var value)

    implicitHeight: 34
    radius: 9
    color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.12)
    Accessible.role: Accessible.PageTabList

    Row {
        anchors.fill: parent
        anchors.margins: 2

        Repeater {
            id: segments
            model: control.options

            AbstractButton {
                id: segment
                required property var modelData
                readonly property bool chosen: control.value === modelData.value

                objectName: control.segmentName !== "" ? control.segmentName + modelData.value : ""
                width: (control.width - 4) / segments.count
                height: parent.height
                text: modelData.title
                Accessible.role: Accessible.PageTab
                Accessible.checkable: true
                Accessible.checked: chosen
                onClicked: if (!chosen) control.picked(modelData.value)

                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 6

                        OttavSymbol {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: name !== ""
                            name: segment.modelData.symbol ?? ""
                            color: OttavThemePaletteKey.text
                            font.pixelSize: 13
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: segment.text
                            textFormat: Text.PlainText
                            color: OttavThemePaletteKey.text
                            font.pixelSize: 13
                            font.weight: segment.chosen ? Font.DemiBold : Font.Normal
                        }
                    }
                }
                background: Rectangle {
                    radius: 7
                    color: segment.chosen ? OttavThemePaletteKey.elevatedSurface : "transparent"
                    border.width: segment.visualFocus ? 2 : 0
                    border.color: OttavThemePaletteKey.accent
                }
            }
        }
    }
}
