import QtQuick
import QtQuick.Controls.Basic
import Ottavel

// A vertical list of the app: it scrolls by wheel and drag, shows a scroll
// bar while its rows do not fit, and answers the keyboard: the arrows move
// between rows, Page Up and Page Down by a screenful, Home and End to the
// first and last row. A press on a row that moves past the drag distance is
// never a tap: up or down it scrolls, sideways it opens a swipe row's
// actions (OttavSwipeRow) or does nothing.
ListView {
    id: list

    // Rows in one screenful, for Page Up and Page Down.
    readonly property int rowsPerPage: Math.max(1, Math.floor(height / Math.max(1, currentItem ? currentItem.height
                                                                                                 : 44)) - 1)

    // Moves the current row and brings it into view.
    function moveTo(row) {
        if (count === 0)
            return
        currentIndex = Math.max(0, Math.min(count - 1, row))
        positionViewAtIndex(currentIndex, ListView.Contain)
    }

    clip: true
    activeFocusOnTab: true
    keyNavigationEnabled: true
    ScrollBar.vertical: OttavScrollBar {}

    // Takes a sideways drag from the row's buttons, which would otherwise
    // count it as a click; a swipe row takes it over in turn.
    DragHandler {
        target: null
        yAxis.enabled: false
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
            moveTo((currentIndex < 0 ? indexAt(0, contentY) : currentIndex) - rowsPerPage)
            break
        case Qt.Key_PageDown:
            moveTo((currentIndex < 0 ? indexAt(0, contentY) : currentIndex) + rowsPerPage)
            break
        default:
            return
        }
        event.accepted = true
    }
}
