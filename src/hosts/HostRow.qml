import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One saved host in the list: its favourite star, its name with the
// connection line and metadata pills (the main button, which connects),
// and its edit button. Holds no state; the list rebuilds it. Its buttons
// take no keyboard focus: the list gives the keyboard to the whole row.
RowLayout {
    id: row

    required property string name
    required property string connectionLine
    required property bool favorite
    // HostListModel's "metadata" role.
    required property var metadata
    // "via “Bastion”" for a host reached through a jump host; empty for a
    // direct one.
    property string route
    property string lastConnectedText
    // The host's tmux session list is open below the row.
    property bool isExpanded
    // Running tmux sessions to show in the tmux control; -1 for none.
    property int sessionCount: -1

    signal connectRequested()
    signal editRequested()
    signal favoriteToggled()
    signal toggleSessionsRequested()

    readonly property color yellow: OttavThemePaletteKey.isDark ? "#FFD60A" : "#FFCC00"

    spacing: 10

    OttavPressButtonStyle {
        id: star
        objectName: "favoriteButton"
        focusPolicy: Qt.NoFocus
        pressedScale: 0.96
        pressedOpacity: 0.82
        implicitWidth: 34
        implicitHeight: 34
        Layout.alignment: Qt.AlignVCenter
        Accessible.name: row.favorite ? qsTr("Remove favorite from %1").arg(row.name)
                                      : qsTr("Mark %1 as favorite").arg(row.name)
        Accessible.description: qsTr("Favorite hosts appear first in the host list")
        onClicked: row.favoriteToggled()

        contentItem: Label {
            text: row.favorite ? "\u2605" : "\u2606"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: row.favorite ? row.yellow : OttavThemePaletteKey.secondaryText
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        background: Rectangle {
            radius: width / 2
            color: row.favorite ? Qt.alpha(row.yellow, 0.16) : Qt.alpha(OttavThemePaletteKey.secondaryText, 0.10)
            border.width: 1
            border.color: row.favorite ? Qt.alpha(row.yellow, 0.38) : Qt.alpha(OttavThemePaletteKey.secondaryText, 0.22)
        }
    }

    OttavRowButtonStyle {
        objectName: "connectButton"
        focusPolicy: Qt.NoFocus
        Layout.fillWidth: true
        Accessible.name: qsTr("Connect %1").arg(row.name)
        Accessible.description: row.route
        onClicked: row.connectRequested()

        contentItem: ColumnLayout {
            spacing: 2

            Label {
                objectName: "hostName"
                Layout.fillWidth: true
                text: OttavVisibleText.visible(row.name)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: OttavThemePaletteKey.text
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: OttavVisibleText.visible(row.connectionLine)
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 12
            }
            Label {
                objectName: "hostRoute"
                Layout.fillWidth: true
                visible: row.route !== ""
                text: "\u21C4 " + row.route
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 12
            }
            HostMetadataLabels {
                Layout.fillWidth: true
                visible: !row.metadata.isEmpty
                metadata: row.metadata
                lastConnectedText: row.lastConnectedText
            }
        }
    }

    OttavCapsuleButtonStyle {
        objectName: "tmuxButton"
        focusPolicy: Qt.NoFocus
        Layout.alignment: Qt.AlignVCenter
        size: OttavCapsuleButtonStyle.Compact
        tone: row.isExpanded ? OttavCapsuleButtonStyle.Secondary : OttavCapsuleButtonStyle.Neutral
        text: "tmux" + (row.sessionCount >= 0 ? "  " + row.sessionCount : "") + (row.isExpanded ? "  \u25B4" : "  \u25BE")
        Accessible.name: row.isExpanded ? qsTr("Hide tmux sessions for %1").arg(row.name)
                                        : qsTr("Show tmux sessions for %1").arg(row.name)
        Accessible.description: qsTr("Lists running tmux sessions on this device")
        onClicked: row.toggleSessionsRequested()
    }

    OttavIconButtonStyle {
        objectName: "editButton"
        focusPolicy: Qt.NoFocus
        Layout.alignment: Qt.AlignVCenter
        tone: OttavIconButtonStyle.Neutral
        size: 34
        text: "\u2630"
        Accessible.name: qsTr("Edit %1").arg(row.name)
        onClicked: row.editRequested()
    }
}
