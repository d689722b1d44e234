import QtQuick
import Ottavel

// The row of tabs above the workspace: the Hosts tab, the split menu when a
// split can be offered, and one chip per open session in tab order. It
// shows the workspace's values and hands every tap back through its
// signals. It scrolls sideways under the user's hand, and by itself only to
// bring into view the selected chip (a session opened off the strip's edge)
// or the one Tab gave the keyboard.
Rectangle {
    id: strip

    // The open sessions (a TerminalWorkspaceModel), in tab order.
    required property var sessions
    required property int sessionCount
    required property bool isHostsSelected
    required property bool supportsSplitPanes
    required property bool isSplitActive
    // What the split menu offers and whom it splits with.
    required property var splitCandidates
    required property string splitFocusTitle
    // Every tab on one line, for a short window: the terminal gets the rows.
    property bool compact: false

    signal selectHostsRequested()
    signal selectSessionRequested(string sessionID)
    signal closeSessionRequested(string sessionID)
    signal splitWithSessionRequested(string sessionID)
    signal exitSplitRequested()
    signal splitMenuClosed()

    // Scrolls the least that shows the whole chip, once the row and the
    // strip's content width have taken it in.
    function reveal(chip) {
        Qt.callLater(() => {
            if (!chip || chip.width <= 0)
                return
            const left = chip.x - row.spacing
            const right = chip.x + chip.width + row.rightPadding
            let x = tabs.contentX
            if (right > x + tabs.width)
                x = right - tabs.width
            if (left < x)
                x = left
            tabs.contentX = Math.max(0, Math.min(x, tabs.contentWidth - tabs.width))
        })
    }

    // The selected chip stays in view as the strip narrows (a window made
    // smaller), or the chosen session shows nowhere on it.
    function revealSelected() {
        for (let index = 0; index < chips.count; ++index) {
            const chip = chips.itemAt(index)
            if (chip && chip.isSelected)
                reveal(chip)
        }
    }

    implicitHeight: tabs.implicitHeight
    color: Qt.alpha(OttavThemePaletteKey.surface, OttavThemePaletteKey.isDark ? 0.96 : 0.98)

    Accessible.role: Accessible.PageTabList
    Accessible.name: qsTr("Workspace tabs")

    // The Hosts tab and the split menu stay in place at the leading edge, so
    // that the way back to the hosts and to a split is always in reach; the
    // session chips scroll beside them.
    Row {
        id: pinned

        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        WorkspaceHostsTab {
            id: hostsTab
            objectName: "hostsTab"
            anchors.verticalCenter: parent.verticalCenter
            isSelected: strip.isHostsSelected
            sessionCount: strip.sessionCount
            compact: strip.compact
            onClicked: strip.selectHostsRequested()
        }
        WorkspaceSplitMenu {
            objectName: "splitMenu"
            anchors.verticalCenter: parent.verticalCenter
            visible: strip.supportsSplitPanes && strip.sessionCount >= 2
            candidates: strip.splitCandidates
            focusTitle: strip.splitFocusTitle
            isSplitActive: strip.isSplitActive
            compact: strip.compact
            onSplitWithSessionRequested: sessionID => strip.splitWithSessionRequested(sessionID)
            onExitSplitRequested: strip.exitSplitRequested()
            onMenuClosed: strip.splitMenuClosed()
        }
    }

    Flickable {
        id: tabs
        objectName: "workspaceTabScroll"

        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: pinned.right
        // Outside the clip, so that a chip scrolled under this edge stays
        // clear of the pinned tabs.
        anchors.leftMargin: 8
        anchors.right: parent.right
        // The Hosts tab's own height, known at once, where the pinned row's
        // comes a frame later: the panes below take their size once.
        implicitHeight: Math.max(row.implicitHeight, hostsTab.implicitHeight + row.topPadding + row.bottomPadding)
        contentWidth: row.implicitWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        onWidthChanged: strip.revealSelected()

        // A mouse wheel turns vertically; here it scrolls the strip
        // sideways, so that a desktop user reaches the chips past the edge.
        // (A touchpad's sideways swipe is the Flickable's own.)
        WheelHandler {
            target: null
            onWheel: event => {
                const limit = Math.max(0, tabs.contentWidth - tabs.width)
                tabs.contentX = Math.max(0, Math.min(limit, tabs.contentX - event.angleDelta.y / 2))
            }
        }

        Row {
            id: row

            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            rightPadding: 12
            topPadding: strip.compact ? 4 : 8
            bottomPadding: strip.compact ? 4 : 8

            Repeater {
                id: chips
                model: strip.sessions

                TerminalSessionTabChip {
                    required property string sessionID

                    objectName: "sessionChip"
                    anchors.verticalCenter: parent.verticalCenter
                    compact: strip.compact
                    visibleFrom: tabs.contentX
                    // The row places a new chip after it is made.
                    onIsSelectedChanged: if (isSelected) strip.reveal(this)
                    onXChanged: if (isSelected) strip.reveal(this)
                    onWidthChanged: if (isSelected) strip.reveal(this)
                    // Tab brings a chip scrolled away into view with its ring.
                    onHasKeyboardChanged: if (hasKeyboard) strip.reveal(this)
                    onSelectRequested: strip.selectSessionRequested(sessionID)
                    onCloseRequested: strip.closeSessionRequested(sessionID)
                }
            }
        }
    }

    // A chip scrolled under the edge beside the pinned tabs fades out there:
    // a cut name reads as scrolled away, not as more text of those tabs.
    Rectangle {
        objectName: "tabStripFade"
        anchors.left: tabs.left
        anchors.top: tabs.top
        anchors.bottom: tabs.bottom
        width: 16
        visible: tabs.contentX > 0
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: strip.color }
            GradientStop { position: 1; color: Qt.alpha(strip.color, 0) }
        }
    }

    // The hairline along the bottom edge.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.24)
    }
}
