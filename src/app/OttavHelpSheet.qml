import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// "Help & Quick Start": fixed text about the app in six sections. Its only
// control is Done, which ends the sheet with `finished`.
Page {
    id: page

    signal finished()

    title: qsTr("Help & Quick Start")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    header: OttavSheetToolBar {
        title: page.title
        trailing: OttavToolButton {
            objectName: "helpDoneButton"
            text: qsTr("Done")
            onClicked: page.finished()
        }
    }

    OttavThemedScrollContent {
        id: scroll
        objectName: "helpScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        focus: true
        // The page scrolls from the keyboard too.
        Keys.onUpPressed: scrollBy(-40)
        Keys.onDownPressed: scrollBy(40)
        Keys.onPressed: event => {
            if (event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) {
                scrollBy((event.key === Qt.Key_PageUp ? -1 : 1) * (scroll.height - 40))
                event.accepted = true
            }
        }

        function scrollBy(delta) {
            const flick = contentItem
            flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height, flick.contentY + delta))
        }

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 18

            Item {
                implicitHeight: 4
            }

            HostFormSection {
                objectName: "helpSection"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("Quick start")

                Label {
                    Layout.fillWidth: true
                    text: qsTr("Ottavel is a mobile-first SSH workspace. Start by adding a host, choose password or key authentication, connect, then use tmux/snippets/files/tunnels as needed for longer-running work.")
                    wrapMode: Text.Wrap
                    color: OttavThemePaletteKey.text
                    font.pixelSize: 15
                }
            }

            Repeater {
                model: OttavHelpCatalog.sections

                HostFormSection {
                    id: topic

                    required property var modelData

                    objectName: "helpSection"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    header: modelData.title

                    Repeater {
                        model: topic.modelData.items

                        OttavHelpRow {
                            required property var modelData
                            item: modelData
                        }
                    }
                }
            }

            HostFormSection {
                objectName: "helpSection"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("Security reminders")

                HostFormCaption {
                    text: qsTr("Credentials and private keys stay in the system keyring. Host-key fingerprints are pinned on first trust and must match on future connects. Host metadata may sync through the synced cloud folder, but secrets are device-local.")
                    font.pixelSize: 13
                }
            }

            Item {
                implicitHeight: 12
            }
        }
    }
}
