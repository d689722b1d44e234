import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One saved tunnel profile: its name with a status badge and an "Auto"
// badge, its endpoints (those its running tunnel uses, with edited ones that
// wait for a restart apart), Start (or Restart) and Edit buttons, a conflict
// warning, and a context menu (right click, long press or the menu key).
// Required properties in, signals out; keeps no state.
ColumnLayout {
    id: row

    required property string profileId
    required property string displayName
    required property string addressText
    required property string pendingAddressText
    required property string badgeText
    required property string badgeSymbol
    required property string badgeTone
    required property bool autoStart
    required property string conflictMessage
    required property bool canStart
    required property bool isListening

    signal startRequested()
    signal editRequested()
    signal deleteRequested()

    // Opens the context menu at the row's top leading corner.
    function showMenu() {
        menu.popup(row, 0, 0)
    }

    spacing: 5

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                spacing: 6

                // The name's whole width, measured apart from the label: a
                // label once elided (laid out before the row had its width)
                // can report its cut width as its own, and kept "w…" for
                // "web" beside a wide empty row.
                TextMetrics {
                    id: nameMetrics
                    font: nameLabel.font
                    text: nameLabel.text
                }
                Label {
                    id: nameLabel
                    objectName: "profileName"
                    // Its own width, shrinking (elided) only when the row is
                    // short: an item that does not fill keeps its preferred
                    // width whatever the room, and a long name pushed the
                    // badges and the Start and Edit buttons off the sheet.
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.ceil(nameMetrics.advanceWidth) + 1
                    Layout.minimumWidth: 24
                    text: OttavVisibleText.visible(row.displayName)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: OttavThemePaletteKey.text
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                TunnelSymbolLabel {
                    objectName: "statusBadge"
                    visible: row.badgeText !== ""
                    symbol: row.badgeSymbol
                    text: row.badgeText
                    tone: row.badgeTone
                    pixelSize: 11
                    weight: Font.DemiBold
                }
                Label {
                    objectName: "autoBadge"
                    visible: row.autoStart
                    text: qsTr("Auto")
                    leftPadding: 5
                    rightPadding: 5
                    topPadding: 2
                    bottomPadding: 2
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    background: Rectangle {
                        radius: height / 2
                        color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.12)
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
            }
            Label {
                objectName: "profileAddress"
                Layout.fillWidth: true
                text: OttavVisibleText.visible(row.addressText)
                textFormat: Text.PlainText
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
                elide: Text.ElideRight
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 12
                font.family: "monospace"
            }
            Label {
                objectName: "pendingProfileAddress"
                Layout.fillWidth: true
                visible: row.pendingAddressText !== ""
                text: qsTr("Saved: %1 (used after a restart)").arg(OttavVisibleText.isolated(row.pendingAddressText))
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 11
            }
        }
        TunnelIconButton {
            objectName: "startProfileButton"
            tone: OttavIconButtonStyle.Accent
            size: 32
            symbol: row.isListening ? "arrow.clockwise" : "play.fill"
            text: (row.isListening ? qsTr("Restart ") : qsTr("Start ")) + row.displayName
            enabled: row.canStart
            onClicked: row.startRequested()
        }
        TunnelIconButton {
            objectName: "editProfileButton"
            // Room for its ring: the row's swipe face cuts what lies past it.
            Layout.rightMargin: focusRingOutset
            tone: OttavIconButtonStyle.Neutral
            size: 32
            symbol: "pencil"
            text: qsTr("Edit ") + row.displayName
            onClicked: row.editRequested()
        }
    }
    TunnelSymbolLabel {
        objectName: "profileConflict"
        visible: row.conflictMessage !== ""
        Layout.fillWidth: true
        symbol: "exclamationmark.triangle"
        text: row.conflictMessage
    }
    Item {
        implicitHeight: 4
    }

    OttavMenu {
        id: menu
        objectName: "profileMenu"
        MenuItem {
            objectName: "startProfileItem"
            text: row.isListening ? qsTr("Restart Tunnel") : qsTr("Start Tunnel")
            enabled: row.canStart
            onTriggered: row.startRequested()
        }
        MenuItem {
            objectName: "editProfileItem"
            text: qsTr("Edit")
            onTriggered: row.editRequested()
        }
        MenuItem {
            objectName: "deleteProfileItem"
            text: qsTr("Delete")
            onTriggered: row.deleteRequested()
        }
    }
}
