import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// The folders from the top to the shown one, each a button that opens it.
// The shown folder's crumb always shows, whole, at the bar's font size: it
// follows the others and stays at the bar's end when they run past it,
// its name cut in the middle when the bar is narrower than it. The others
// scroll sideways beside it, keeping to its side until the person scrolls,
// and a chevron marks each edge where crumbs lie out of view. Only the
// crumbs in view, and a few beside them, are made: a path a server makes
// thousands of folders deep costs no more than a short one.
ListView {
    id: strip

    // [{title, isCurrent}], from the top folder down; the last is the shown
    // folder.
    property var crumbs: []
    // Whether the other crumbs take presses now.
    property bool crumbsEnabled: true

    signal crumbClicked(int index)

    readonly property real edgeRoom: 12
    // The shown folder's crumb leaves the others a third of the bar.
    readonly property real currentRoom: (width - 2 * edgeRoom) * (crumbs.length > 1 ? 2 / 3 : 1)
    // Where the others show whole, in the list's own coordinates: clear of
    // the shown folder's crumb, and of the signs of crumbs out of view.
    readonly property real shownLeft: contentX + edgeRoom
    readonly property real shownRight: contentX + current.x - (atXEnd ? 0 : edgeRoom)
    // Crumbs lie out of view before the first one shown. Not atXBeginning,
    // which rounds the start to a whole pixel: a path a fraction of a pixel
    // wider than the bar kept its top crumb whole beside the sign. Half a
    // pixel is the slack a crumb is shown whole with.
    readonly property bool cutsBefore: contentX - originX > 0.5

    // A list knows its items' height only once it has made them; a crumb
    // that is never shown gives it first.
    implicitHeight: current.implicitHeight + 12
    orientation: ListView.Horizontal
    // Spacers, not margins: moving to the end shows the footer too. The
    // footer keeps the shown folder's crumb a place after the others.
    header: Item { width: strip.edgeRoom }
    footer: Item { width: current.width + strip.edgeRoom }
    spacing: 4
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    currentIndex: -1
    model: crumbs.slice(0, -1)
    // The list learns its crumbs' widths only as it makes them, so its end
    // moves after the first move there: until the person scrolls, the bar
    // keeps to its end, where the shown folder is.
    property bool followsEnd: true
    function showEnd() {
        followsEnd = true
        endKeeper.restart()
    }
    onCrumbsChanged: showEnd()
    onWidthChanged: showEnd()
    onContentWidthChanged: endKeeper.restart()
    // Moves to the end once the crumbs made by this turn have their widths.
    // A timer of the strip's own, not Qt.callLater: a call left waiting
    // when a bar is torn down would run on the strip after it is gone.
    Timer {
        id: endKeeper
        interval: 0
        onTriggered: if (strip.followsEnd) strip.positionViewAtEnd()
    }
    onMovementStarted: followsEnd = false
    // A drag or the wheel leaves the crumbs where they came to rest, often
    // with the one at the left edge cut and so hidden: they come to rest
    // with it whole instead.
    onMovementEnded: {
        const row = itemAt(shownLeft, height / 2)
        if (!row || row.x >= shownLeft - 0.5 || atXEnd)
            return
        contentX = Math.min(row.x - edgeRoom, originX + contentWidth - width)
    }

    component Crumb: OttavCapsuleButtonStyle {
        objectName: "pathCrumb"
        size: OttavCapsuleButtonStyle.Compact
        minimumTitleScale: 1
        titleElide: Text.ElideMiddle
    }
    component Chevron: OttavSymbol {
        color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.6)
        font.pixelSize: 10
    }

    delegate: Row {
        required property var modelData
        required property int index
        // A crumb the strip's edges or the shown folder's crumb cut would
        // show a piece of its name ("p" of "tmp") as if it were a folder's
        // whole name: only whole crumbs show.
        readonly property bool isShown: x >= strip.shownLeft - 0.5 && x + width <= strip.shownRight + 0.5

        height: strip.height
        spacing: 4
        opacity: isShown ? 1 : 0
        enabled: isShown
        // The list hands the keyboard to its current row when its crumbs
        // change under a crumb that had it: the shown folder's crumb takes
        // it, naming the folder opened (with its ring after a key only).
        onActiveFocusChanged: if (activeFocus)
            current.forceActiveFocus(OttavInputSource.fromKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)

        Crumb {
            anchors.verticalCenter: parent.verticalCenter
            // No wider than the room beside the shown folder's crumb. The
            // strip is gone for a moment while a bar is torn down.
            width: strip ? Math.max(0, Math.min(implicitWidth, strip.width - 3 * strip.edgeRoom - current.width
                                                 - parent.spacing - chevron.width))
                         : implicitWidth
            text: modelData.title
            tone: OttavCapsuleButtonStyle.Secondary
            enabled: strip.crumbsEnabled
            // The listing it starts disables it: the keyboard goes on to
            // the shown folder's crumb, which then names the folder opened.
            keyboardSuccessor: current
            onClicked: strip.crumbClicked(index)
        }
        Chevron {
            id: chevron
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.right"
        }
    }

    // Over the list, not in it: the shown folder's crumb right after the
    // others, held at the bar's end while they run on under it.
    Crumb {
        id: current
        parent: strip
        anchors.verticalCenter: parent.verticalCenter
        x: Math.min(strip.footerItem ? strip.footerItem.x - strip.contentX : strip.edgeRoom,
                    strip.width - strip.edgeRoom - width)
        width: Math.min(implicitWidth, strip.currentRoom)
        visible: strip.crumbs.length > 0
        text: visible ? strip.crumbs[strip.crumbs.length - 1].title : "/"
        tone: OttavCapsuleButtonStyle.Neutral
        // It opens nothing, yet Tab stops on it, with its ring, so that the
        // keyboard can tell where it is.
        focusPolicy: Qt.TabFocus
        pressedScale: 1
    }

    // The signs that crumbs lie out of view: before the first one shown, and
    // between the last one shown and the shown folder's.
    component ClippedSign: Label {
        parent: strip
        anchors.verticalCenter: parent.verticalCenter
        width: strip.edgeRoom
        horizontalAlignment: Text.AlignHCenter
        text: "\u2026"
        color: OttavThemePaletteKey.secondaryText
        font.pixelSize: 12
        font.weight: Font.Bold
    }
    ClippedSign {
        objectName: "pathClippedBefore"
        x: 0
        visible: strip.cutsBefore
    }
    ClippedSign {
        objectName: "pathClippedAfter"
        x: current.x - width
        visible: !strip.atXEnd
    }
}
