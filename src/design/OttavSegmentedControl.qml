import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A segmented control: a row of choices of which one is chosen, tinted with
// the accent. A click on another choice says `picked`; a click on the
// chosen one leaves it chosen (the segments are not checkable, so no click
// unchecks one and breaks its tie to `value`). Tab reaches the segments (a
// click leaves the keyboard where it was); Left and Right move between them
// and Return, Enter or Space picks. Tab past the last segment goes on along
// the window's focus chain, Shift+Tab before the first to `leaveBackward`
// where it is set, and the other keys to the control's own Keys handlers.
Rectangle {
    id: control

    // The choices: { value, title } each, with a `symbol` name drawn before
    // the title where given. A segment's objectName is `segmentName`
    // followed by its value, where `segmentName` is set.
    property var options: []
    property var value
    property string segmentName
    // Called for Shift+Tab on the first segment, with the focus reason; the
    // window's focus chain takes it where this is not set.
    property var leaveBackward: null

    signal picked(var value)

    function segmentAt(index) {
        return segments.itemAt(index)
    }
    function focusSegment(index, reason) {
        const segment = segmentAt(index)
        if (segment)
            segment.forceActiveFocus(reason)
        return segment !== null
    }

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
                required property int index
                readonly property bool chosen: control.value === modelData.value

                objectName: control.segmentName !== "" ? control.segmentName + modelData.value : ""
                width: (control.width - 4) / segments.count
                height: parent.height
                text: modelData.title
                Accessible.role: Accessible.PageTab
                Accessible.checkable: true
                Accessible.checked: chosen
                focusPolicy: Qt.TabFocus
                onClicked: if (!chosen) control.picked(modelData.value)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Keys.onLeftPressed: control.focusSegment(Math.max(0, index - 1), Qt.BacktabFocusReason)
                Keys.onRightPressed: control.focusSegment(Math.min(segments.count - 1, index + 1), Qt.TabFocusReason)
                Keys.onTabPressed: event => {
                    event.accepted = index < segments.count - 1 && control.focusSegment(index + 1, Qt.TabFocusReason)
                }
                Keys.onBacktabPressed: event => {
                    if (index > 0)
                        control.focusSegment(index - 1, Qt.BacktabFocusReason)
                    else if (control.leaveBackward)
                        control.leaveBackward(Qt.BacktabFocusReason)
                    else
                        event.accepted = false
                }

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
                // The chosen one is tinted with the accent: a theme's raised
                // surface can be darker than the track (One Dark) or nearly
                // its colour, and then only the bold title told them apart.
                background: Rectangle {
                    radius: 7
                    color: segment.chosen ? Qt.alpha(OttavThemePaletteKey.accent, 0.3) : "transparent"
                    border.width: segment.visualFocus ? 2 : 0
                    border.color: OttavThemePaletteKey.accent
                }
            }
        }
    }
}
