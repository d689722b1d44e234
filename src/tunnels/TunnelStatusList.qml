import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The sheet host's tunnels as status cards, in the tunnel model's order, or
// one line saying that none runs. A card's Stop runs to its end, also after
// the sheet has closed.
ColumnLayout {
    id: list

    required property string hostId
    required property LocalTunnelModel model
    required property var profileNames

    Layout.fillWidth: true
    spacing: 10

    TunnelStatusListModel {
        id: tunnels
        tunnelModel: list.model
        hostId: list.hostId
        scope: TunnelStatusListModel.HostTunnels
        profileNames: list.profileNames
    }

    TunnelSymbolLabel {
        objectName: "noTunnelsLabel"
        visible: tunnels.count === 0
        Layout.fillWidth: true
        symbol: "point.3.connected.trianglepath.dotted"
        text: qsTr("No tunnels running for this host.")
        tone: "secondary"
    }
    Repeater {
        model: tunnels
        TunnelStatusCard {
            onStopRequested: tunnels.stop(tunnelId)
        }
    }
}
