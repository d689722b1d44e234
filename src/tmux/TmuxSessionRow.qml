import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One listed tmux session: its name with the "attached" pill, its window
// count and creation time, and Attach, Rename and Delete. The context menu
// (right click or long press) stays usable while the model is busy, but not
// under a sheet or dialog.
Rectangle {
    id: row

    // The "session" of a row of TmuxSessionsModel.sessions:
    // {name, shownName, windows, attached, detail}.
    required property var session
    property bool busy
    // Where the keyboard goes from a button that a change turns off.
    property Item keyboardHolder: null
    // Moves the keyboard on from one of the row's buttons, by Tab (forward)
    // or Shift+Tab, which the button takes itself.
    property var stepKeyboard: null

    signal attachRequested()
    signal renameRequested()
    signal deleteRequested()

    implicitHeight: column.implicitHeight + 20
    radius: 14
    color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.06)
    border.width: 1
    border.color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.18)

    // Reached by Tab through the panel's own order (stepKeyboard), not the
    // window's chain.
    component RowButton: OttavCapsuleButtonStyle {
        readonly property bool isPanelStop: true
        activeFocusOnTab: false
        Layout.fillWidth: true
        size: OttavCapsuleButtonStyle.Compact
        enabled: !row.busy
        keyboardSuccessor: row.keyboardHolder
        Keys.onTabPressed: event => row.stepKeyboard ? row.stepKeyboard(this, true) : event.accepted = false
        Keys.onBacktabPressed: event => row.stepKeyboard ? row.stepKeyboard(this, false) : event.accepted = false
    }

    TapHandler {
        enabled: !row.OttavModalCover.covered
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }
    TapHandler {
        enabled: !row.OttavModalCover.covered
        acceptedDevices: PointerDevice.TouchScreen
        onLongPressed: menu.popup()
    }
    OttavMenu {
        id: menu
        MenuItem {
            text: qsTr("Attach")
            onTriggered: row.attachRequested()
        }
        MenuItem {
            text: qsTr("Rename")
            onTriggered: row.renameRequested()
        }
        MenuItem {
            text: qsTr("Delete Session")
            onTriggered: row.deleteRequested()
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            OttavSymbol {
                Layout.preferredWidth: 22
                name: "terminal.fill"
                color: OttavThemePaletteKey.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Label {
                        objectName: "sessionName"
                        // A long name is cut here, not the row widened; a
                        // short one keeps the pill beside it. The layout
                        // gives whole pixels, so a fraction short of the
                        // text's own width would cut it too.
                        Layout.fillWidth: true
                        Layout.maximumWidth: Math.ceil(implicitWidth)
                        text: row.session.shownName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: OttavThemePaletteKey.text
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Label {
                        objectName: "attachedPill"
                        visible: row.session.attached
                        text: qsTr("attached")
                        leftPadding: 6
                        rightPadding: 6
                        topPadding: 2
                        bottomPadding: 2
                        color: "#34C759"
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        background: Rectangle {
                            radius: height / 2
                            color: Qt.alpha("#34C759", 0.18)
                        }
                    }
                }
                Label {
                    objectName: "sessionDetail"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    text: row.session.detail
                    textFormat: Text.PlainText
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 11
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            RowButton {
                objectName: "attachButton"
                tone: OttavCapsuleButtonStyle.Primary
                text: qsTr("Attach")
                Accessible.description: qsTr("Opens this tmux session in the terminal")
                onClicked: row.attachRequested()
            }
            RowButton {
                objectName: "renameSessionButton"
                tone: OttavCapsuleButtonStyle.Secondary
                text: qsTr("Rename")
                onClicked: row.renameRequested()
            }
            RowButton {
                objectName: "deleteSessionButton"
                tone: OttavCapsuleButtonStyle.Destructive
                text: qsTr("Delete")
                Accessible.name: qsTr("Delete session %1").arg(row.session.shownName)
                onClicked: row.deleteRequested()
            }
        }
    }
}
