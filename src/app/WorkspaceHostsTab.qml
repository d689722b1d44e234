import QtQuick
import Ottavel

// The first tab of the strip: brings the host list to the front and says
// how many sessions are open.
OttavPressButtonStyle {
    id: tab

    property bool isSelected: false
    property int sessionCount: 0

    pressedScale: 0.96
    pressedOpacity: 0.82
    leftPadding: 12
    rightPadding: 12
    topPadding: 9
    bottomPadding: 9

    Accessible.name: qsTr("Hosts tab, %1 open terminal sessions").arg(sessionCount)
    Accessible.selectable: true
    Accessible.selected: isSelected

    contentItem: TabPillLabel {
        objectName: "hostsTabLabel"
        symbol: "server.rack"
        title: qsTr("Hosts")
        caption: tab.sessionCount === 1 ? qsTr("1 session") : qsTr("%1 sessions").arg(tab.sessionCount)
    }
    background: TabPill {
        isOn: tab.isSelected
    }
}
