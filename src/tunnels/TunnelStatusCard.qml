import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One tunnel of the sheet's host: its phase with a Stop (or Dismiss)
// button, its name, what the phase is doing (why it failed, how its
// reconnection stands), and while its listener is open where it listens,
// what it forwards to, the host and the bytes each way. Draws a row of
// TunnelStatusListModel; keeps no state.
ColumnLayout {
    id: card

    required property string tunnelId
    required property string displayName
    required property string hostName
    required property string phaseTitle
    required property string phaseSymbol
    required property string phaseTone
    required property string phaseDetail
    required property bool detailIsFailure
    required property bool isListening
    required property string listeningText
    required property string forwardingText
    required property string bytesOutText
    required property string bytesInText
    required property string lastConnectionError
    required property string stopTitle
    required property bool canStop

    signal stopRequested()

    Layout.fillWidth: true
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 8

        TunnelSymbolLabel {
            objectName: "tunnelPhase"
            Layout.fillWidth: true
            symbol: card.phaseSymbol
            text: card.phaseTitle
            tone: card.phaseTone
            pixelSize: 15
            weight: Font.DemiBold
        }
        TunnelIconButton {
            objectName: "stopTunnelButton"
            tone: OttavIconButtonStyle.Destructive
            size: 28
            symbol: "stop.fill"
            text: card.stopTitle
            enabled: card.canStop
            onClicked: card.stopRequested()
        }
    }
    TextEdit {
        objectName: "tunnelName"
        Layout.fillWidth: true
        text: OttavVisibleText.visible(card.displayName)
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        color: OttavThemePaletteKey.text
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }
    TextEdit {
        objectName: "tunnelPhaseDetail"
        visible: card.phaseDetail !== ""
        Layout.fillWidth: true
        text: card.phaseDetail
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        color: card.detailIsFailure ? failureTone.color : OttavThemePaletteKey.secondaryText
        font.pixelSize: 14

        TunnelTone {
            id: failureTone
            tone: "red"
        }
    }
    ColumnLayout {
        objectName: "listeningDetails"
        visible: card.isListening
        Layout.fillWidth: true
        spacing: 4

        // Rows of their own, not a Repeater over a list of them: the list
        // would be built anew, and every row with it, each time a byte
        // count changes (a few times a second while a transfer runs).
        HostFormValueRow {
            title: qsTr("Listening")
            value: card.listeningText
        }
        HostFormValueRow {
            title: qsTr("Forwarding to")
            value: card.forwardingText
        }
        HostFormValueRow {
            title: qsTr("Through")
            value: card.hostName
        }
        HostFormValueRow {
            title: qsTr("Bytes out")
            value: card.bytesOutText
        }
        HostFormValueRow {
            title: qsTr("Bytes in")
            value: card.bytesInText
        }
        TunnelSymbolLabel {
            objectName: "lastConnectionError"
            visible: card.lastConnectionError !== ""
            Layout.fillWidth: true
            symbol: "exclamationmark.triangle"
            text: card.lastConnectionError
        }
    }
    Item {
        implicitHeight: 4
    }
}
