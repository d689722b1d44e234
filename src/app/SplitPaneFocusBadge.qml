import QtQuick
import QtQuick.Templates as T
import Ottavel

// The badge in the corner of a split pane: names the pane, shows its
// session's state and says whether it has the focus; a tap moves the focus
// here.
T.AbstractButton {
    id: badge

    required property string title
    required property string status
    // The pane's name, shown verbatim.
    required property string paneLabel
    required property bool isFocused

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 10
    rightPadding: 10
    topPadding: 8
    bottomPadding: 8

    Accessible.name: [paneLabel, title, isFocused ? qsTr("focused") : qsTr("tap to focus")].join(", ")

    // Sized by bindings, not by a row and column: those take their size
    // only in the frame's layout pass, and the strip under the terminal
    // that this badge sets would grow a frame after the split began,
    // resizing the terminal twice.
    contentItem: Item {
        implicitWidth: mark.implicitWidth + 8 + Math.max(paneLabelText.implicitWidth, focusStateText.implicitWidth)
        implicitHeight: Math.max(mark.implicitHeight, texts.implicitHeight)

        StatusBadge {
            id: mark
            anchors.verticalCenter: parent.verticalCenter
            status: badge.status
        }
        Item {
            id: texts
            x: mark.implicitWidth + 8
            anchors.verticalCenter: parent.verticalCenter
            implicitHeight: paneLabelText.implicitHeight + 1 + focusStateText.implicitHeight

            // Both lines in the text colour on an opaque surface: the
            // secondary and accent colours fall short of 4.5:1 on it in
            // some themes. The accent stays on the border.
            Text {
                id: paneLabelText
                objectName: "paneLabelText"
                text: badge.paneLabel
                textFormat: Text.PlainText
                color: OttavThemePaletteKey.text
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
            Text {
                id: focusStateText
                objectName: "focusStateText"
                y: paneLabelText.implicitHeight + 1
                text: badge.isFocused ? qsTr("Focused") : qsTr("Tap to focus")
                color: OttavThemePaletteKey.text
                font.pixelSize: 12
                font.bold: true
            }
        }
    }
    // Opaque, so that terminal output never runs behind the text.
    background: Rectangle {
        objectName: "badgeSurface"
        radius: height / 2
        color: OttavThemePaletteKey.surface
        border.width: 1
        border.color: badge.isFocused ? Qt.alpha(OttavThemePaletteKey.accent, 0.7)
                                      : Qt.alpha(OttavThemePaletteKey.secondaryText, 0.22)
    }
}
