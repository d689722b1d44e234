import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A vertical list of the app: it scrolls by wheel and drag, shows a scroll
// bar while its rows do not fit, and answers the keyboard: the arrows move
// between rows, Page Up and Page Down by a screenful, Home and End to the
// first and last row. A press on a row that moves past the drag distance is
// never a tap: up or down it scrolls, sideways it opens a swipe row's
// actions (OttavSwipeRow) or does nothing. Its current row is always one of
// its rows (none while it has none): rows that go take it to the last, and
// the keyboard brought to it by a key (Tab, a sheet opened by keys) finds
// one, the first, with its ring.
ListView {
    id: list

    // Rows in one screenful, for Page Up and Page Down.
    readonly property int rowsPerPage: Math.max(1, Math.floor(height / Math.max(1, currentItem ? currentItem.height
                                                                                                 : 44)) - 1)

    // The row nearest the top (1) or the bottom (-1) edge of the view,
    // passing over section headings there, or -1 for none.
    function rowInViewFrom(direction) {
        const edge = direction > 0 ? contentY + 1 : contentY + height - 1
        for (let y = edge; y >= contentY && y < contentY + height; y += 4 * direction) {
            const row = indexAt(width / 2, y)
            if (row >= 0)
                return row
        }
        return -1
    }
    // Scrolls a screenful up (-1) or down (1): the row that was last in
    // view comes to the top, or the other way round, and the current row
    // keeps its place on the screen.
    function page(direction) {
        const first = rowInViewFrom(1)
        if (count === 0 || first < 0)
            return
        const top = Math.max(0, Math.min(count - 1, first + direction * rowsPerPage))
        const onScreen = currentIndex >= first && currentIndex <= rowInViewFrom(-1)
        currentIndex = Math.max(0, Math.min(count - 1, top + (onScreen ? currentIndex - first : 0)))
        positionViewAtIndex(top, ListView.Beginning)
        // The top row was perhaps only partly in view: the current row
        // may have slid off the other edge by as much.
        positionViewAtIndex(currentIndex, ListView.Contain)
    }

    // Moves the current row and brings it into view.
    function moveTo(row) {
        if (count === 0)
            return
        currentIndex = Math.max(0, Math.min(count - 1, row))
        positionViewAtIndex(currentIndex, ListView.Contain)
    }

    // The first row current when the keyboard reached the list by a key,
    // or reaches its first rows there.
    function takeFirstRowForKeys() {
        if (activeFocus && currentIndex < 0 && count > 0 && OttavInputSource.fromKeyboard)
            currentIndex = 0
    }

    clip: true
    activeFocusOnTab: true
    keyNavigationEnabled: true
    ScrollBar.vertical: OttavScrollBar {}
    onActiveFocusChanged: takeFirstRowForKeys()
    onCountChanged: {
        if (currentIndex >= count)
            currentIndex = count - 1
        takeFirstRowForKeys()
    }

    // Takes a sideways drag from the row's buttons, which would otherwise
    // count it as a click; a swipe row takes it over in turn. Under a sheet
    // it would take the sheet's drags.
    DragHandler {
        target: null
        yAxis.enabled: false
        enabled: !list.OttavModalCover.covered
    }

    Keys.onPressed: event => {
        switch (event.key) {
        case Qt.Key_Home:
            moveTo(0)
            positionViewAtBeginning()
            break
        case Qt.Key_End:
            moveTo(count - 1)
            positionViewAtEnd()
            break
        case Qt.Key_PageUp:
            page(-1)
            break
        case Qt.Key_PageDown:
            page(1)
            break
        default:
            return
        }
        event.accepted = true
    }
}
