import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A scrolling container (a list or a form) over the theme's background
// instead of a background of its own, with the app's scroll bar. Besides the
// wheel and a finger, it scrolls by a drag of the mouse, which Qt's own
// scroll view leaves to its rows. It follows the keyboard: whatever in it
// takes the focus (Tab to a field below the fold) is scrolled into view.
ScrollView {
    id: control

    // Room kept between the focused item and the view's edge.
    readonly property real focusMargin: 12

    // Scrolls `item`, if it is in the view, into view with `above` more of
    // it above its top edge (a note drawn there).
    function showItem(item, above) {
        const view = contentItem
        if (!item || !view || !view.contentItem)
            return
        let inside = false
        for (let up = item.parent; up && !inside; up = up.parent)
            inside = up === view.contentItem
        if (!inside)
            return
        const shown = item.mapToItem(view, 0, -above, item.width, item.height + above)
        // The top wins over the bottom for an item taller than the view.
        let shift = Math.max(0, shown.y + shown.height + focusMargin - view.height)
        shift = Math.min(shift, shown.y - focusMargin)
        const top = view.originY - view.topMargin
        const bottom = Math.max(top, view.originY + view.contentHeight + view.bottomMargin - view.height)
        view.contentY = Math.max(top, Math.min(bottom, view.contentY + shift))
    }

    function showFocusedItem() {
        showItem(Window.activeFocusItem, 0)
    }

    // Keeps `item` in view as the layouts place it, and place it anew, until
    // the person scrolls or it hides: an item that has just appeared (a
    // message) takes its place only in the next frame, out of view in a
    // short window.
    function keepInView(item) {
        keptInView = item
        showItem(item, 0)
    }
    property Item keptInView: null
    readonly property Connections keptInViewFollower: Connections {
        target: control.keptInView
        function onYChanged() {
            control.showItem(control.keptInView, 0)
        }
        function onHeightChanged() {
            control.showItem(control.keptInView, 0)
        }
        // The item may be gone by then (its sheet torn down with it).
        function onVisibleChanged() {
            if (!control.keptInView || !control.keptInView.visible)
                control.keptInView = null
        }
    }
    readonly property Connections keptInViewRelease: Connections {
        target: control.keptInView ? control.contentItem : null
        function onContentHeightChanged() {
            control.showItem(control.keptInView, 0)
        }
        function onMovementStarted() {
            control.keptInView = null
        }
    }

    // Held by a property, not as a child: a child of the scroll view that
    // came before a list would make the view wrap the list in a flickable
    // of its own, where the list has no size.
    readonly property Connections focusFollower: Connections {
        target: control.Window.window
        function onActiveFocusItemChanged() {
            control.showFocusedItem()
        }
    }

    background: Rectangle {
        color: OttavThemePaletteKey.background
    }
    ScrollBar.vertical: OttavScrollBar {
        parent: control
        x: control.mirrored ? 0 : control.width - width
        y: control.topPadding
        height: control.availableHeight
    }

    // The view's own handler (among the contents it would become content):
    // it sees every press in the view, under the rows that take them too,
    // and under a sheet over the view, where it leaves them to the sheet.
    data: [
        DragHandler {
            property real startY

            target: null
            xAxis.enabled: false
            acceptedDevices: PointerDevice.Mouse
            enabled: !control.OttavModalCover.covered
            onActiveChanged: {
                const view = control.contentItem
                if (active) {
                    startY = view.contentY
                    control.keptInView = null
                } else {
                    view.flick(0, centroid.velocity.y)
                }
            }
            onTranslationChanged: {
                const view = control.contentItem
                if (!active)
                    return
                const top = view.originY - view.topMargin
                const bottom = Math.max(top, view.originY + view.contentHeight + view.bottomMargin - view.height)
                view.contentY = Math.max(top, Math.min(bottom, startY - translation.y))
            }
        }
    ]
}
