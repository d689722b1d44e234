import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// "Accessory Bar": the global accessory-bar keys, one switch per key in
// catalogue groups, and Reset to Default. Every change is stored at once;
// the switches show the stored list each time the screen comes on.
Page {
    id: page

    readonly property TerminalAccessoryBarSettingsModel settings: keySettings

    title: qsTr("Accessory Bar")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    TerminalAccessoryBarSettingsModel {
        id: keySettings
    }

    StackView.onActivating: keySettings.reloadSelection()

    header: OttavSheetToolBar {
        title: page.title
        leading: OttavIconButtonStyle {
            objectName: "accessoryBarBackButton"
            text: "\u2039"
            Accessible.name: qsTr("Back")
            onClicked: page.StackView.view.pop()
        }
    }

    OttavThemedScrollContent {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 18

            Item {
                implicitHeight: 4
            }

            HostFormSection {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                footer: qsTr("Changes are global and update open terminal sessions. The default keeps Ottavel's existing accessory-bar buttons; Home, End, Page Up/Down, and F-keys are available as optional additions.")

                HostFormButton {
                    objectName: "resetAccessoryKeysButton"
                    text: qsTr("Reset to Default")
                    enabled: keySettings.canResetToDefault
                    onClicked: keySettings.resetToDefault()
                }
            }

            TerminalAccessoryKeySwitchSections {
                Layout.fillWidth: true
                selectedKeys: keySettings.selectedKeys
                onKeyToggled: (rawValue, on) => keySettings.setKey(rawValue, on)
            }

            Item {
                implicitHeight: 12
            }
        }
    }
}
