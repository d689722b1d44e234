import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// The folders from the top to the shown one, each a button that opens it;
// the row scrolls sideways and keeps the shown folder in view.
Flickable {
    id: strip

    // [{title, isCurrent}], from the top folder down.
    property var crumbs: []
    // Whether the other crumbs take presses now.
    property bool crumbsEnabled: true

    signal crumbClicked(int index)

    implicitHeight: crumbRow.implicitHeight + 12
    contentWidth: crumbRow.implicitWidth + 24
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    onContentWidthChanged: contentX = Math.max(0, contentWidth - width)
    onWidthChanged: contentX = Math.max(0, contentWidth - width)

    Row {
        id: crumbRow
        x: 12
        y: 6
        spacing: 4

        Repeater {
            model: strip.crumbs

            Row {
                required property var modelData
                required property int index
                spacing: 4

                OttavCapsuleButtonStyle {
                    objectName: "pathCrumb"
                    text: modelData.title
                    tone: modelData.isCurrent ? OttavCapsuleButtonStyle.Neutral
                                              : OttavCapsuleButtonStyle.Secondary
                    size: OttavCapsuleButtonStyle.Compact
                    enabled: !modelData.isCurrent && strip.crumbsEnabled
                    onClicked: strip.crumbClicked(index)
                }
                OttavSymbol {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !modelData.isCurrent
                    name: "chevron.right"
                    color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.6)
                    font.pixelSize: 10
                }
            }
        }
    }
}
