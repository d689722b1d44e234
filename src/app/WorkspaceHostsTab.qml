import QtQuick
import Ottavel

// The first tab of the strip: brings the host list to the front and says
// how many sessions are open. Tab reaches it (a click leaves the keyboard
// where the host list puts it); Return and Space press it.
OttavPressButtonStyle {
    id: tab

    property bool isSelected: false
    property int sessionCount: 0
    // One line, for a short window.
    property bool compact: false

    pressedScale: 0.96
    pressedOpacity: 0.82
    leftPadding: 12
    rightPadding: 12
    topPadding: compact ? 5 : 9
    bottomPadding: compact ? 5 : 9
    focusPolicy: Qt.TabFocus
    // The pill draws the ring.
    showsFocusRing: false

    Accessible.name: qsTr("Hosts tab, %1 open terminal sessions").arg(sessionCount)
    Accessible.selectable: true
    Accessible.selected: isSelected

    contentItem: TabPillLabel {
        objectName: "hostsTabLabel"
        symbol: "server.rack"
        title: qsTr("Hosts")
        compact: tab.compact
        caption: tab.sessionCount === 1 ? qsTr("1 session") : qsTr("%1 sessions").arg(tab.sessionCount)
    }
    background: TabPill {
        isOn: tab.isSelected
        hasFocusRing: tab.visualFocus
    }
}
