import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// The folders from the top to the shown one, each a button that opens it;
// the row scrolls sideways and keeps the shown folder in view, its name cut
// short when the bar is narrower than it. Only the crumbs in view, and a
// few beside them, are made: a path a server makes thousands of folders
// deep costs no more than a short one.
ListView {
    id: strip

    // [{title, isCurrent}], from the top folder down.
    property var crumbs: []
    // Whether the other crumbs take presses now.
    property bool crumbsEnabled: true

    signal crumbClicked(int index)

    // A list knows its items' height only once it has made them; a crumb
    // that is never shown gives it first.
    implicitHeight: sizer.implicitHeight + 12
    orientation: ListView.Horizontal
    // Spacers, not margins: moving to the end shows the footer too.
    header: Item { width: 12 }
    footer: Item { width: 12 }
    spacing: 4
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    currentIndex: -1
    model: crumbs
    // The list learns its crumbs' widths only as it makes them, so its end
    // moves after the first move there: until the person scrolls, the bar
    // keeps to its end, where the shown folder is.
    property bool followsEnd: true
    function showEnd() {
        followsEnd = true
        Qt.callLater(strip.keepToEnd)
    }
    function keepToEnd() {
        if (followsEnd)
            positionViewAtEnd()
    }
    onCrumbsChanged: showEnd()
    onWidthChanged: showEnd()
    onContentWidthChanged: Qt.callLater(strip.keepToEnd)
    onMovementStarted: followsEnd = false

    OttavCapsuleButtonStyle {
        id: sizer
        visible: false
        size: OttavCapsuleButtonStyle.Compact
        text: "/"
    }

    delegate: Row {
        required property var modelData
        required property int index
        // A crumb the strip's edge cuts would show a piece of its name ("p"
        // of "tmp") as if it were a folder's whole name: only whole crumbs
        // show, and one wider than the strip, which is never whole.
        readonly property bool isShown: width > strip.width
                                        || (x >= strip.contentX - 0.5 && x + width <= strip.contentX + strip.width + 0.5)

        height: strip.height
        spacing: 4
        opacity: isShown ? 1 : 0
        enabled: isShown

        OttavCapsuleButtonStyle {
            objectName: "pathCrumb"
            anchors.verticalCenter: parent.verticalCenter
            // No wider than the bar leaves between its spacers. The strip
            // and the chevron are gone for a moment while a bar is torn down.
            width: strip && chevron ? Math.min(implicitWidth, strip.width - 24 - (chevron.visible ? chevron.width + 4 : 0))
                                    : implicitWidth
            text: modelData.title
            tone: modelData.isCurrent ? OttavCapsuleButtonStyle.Neutral
                                      : OttavCapsuleButtonStyle.Secondary
            size: OttavCapsuleButtonStyle.Compact
            enabled: !modelData.isCurrent && strip.crumbsEnabled
            onClicked: strip.crumbClicked(index)
        }
        OttavSymbol {
            id: chevron
            anchors.verticalCenter: parent.verticalCenter
            visible: !modelData.isCurrent
            name: "chevron.right"
            color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.6)
            font.pixelSize: 10
        }
    }
}
