import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// "Help & Quick Start": fixed text about the app in six sections. Its only
// control is Done, which ends the sheet with `finished`; the arrows, Page
// Up, Page Down, Home and End scroll the text wherever the keyboard is in
// the sheet.
Page {
    id: page

    signal finished()

    readonly property OttavScrollKeys scrollKeys: OttavScrollKeys {
        flickable: scroll.contentItem
    }
    Keys.onPressed: event => scrollKeys.handle(event)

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
