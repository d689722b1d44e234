import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// "Host Accessory Bar": the host's own accessory keys, one switch per key
// in catalogue groups. Changes go straight into the editor's selection and
// reach the host only when the editor saves.
Page {
    id: page

    required property HostTerminalProfileForm profile

    title: qsTr("Host Accessory Bar")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    header: OttavSheetToolBar {
        title: page.title
        leading: OttavIconButtonStyle {
            objectName: "backButton"
            text: "\u2039"
            Accessible.name: qsTr("Back")
            onClicked: page.StackView.view.pop()
        }
    }

    OttavThemedScrollContent {
        id: scroll
        anchors.fill: parent
        // The form takes the width it is given; sizing the page from the
        // form's width would loop.
        implicitWidth: 360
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
                footer: qsTr("This selection is saved on the host and overrides the global accessory-bar keys only for this host. Turn off Custom Accessory Bar in the host editor to follow global Settings again.")

                HostFormButton {
                    objectName: "matchGlobalKeysButton"
                    text: qsTr("Match Current Global Keys")
                    enabled: !page.profile.matchesGlobalAccessoryKeys
                    onClicked: page.profile.matchCurrentGlobalKeys()
                }
            }

            TerminalAccessoryKeySwitchSections {
                Layout.fillWidth: true
                selectedKeys: page.profile.terminalProfileAccessoryKeys
                onKeyToggled: (rawValue, on) => page.profile.setAccessoryKeySelected(rawValue, on)
            }

            Item {
                implicitHeight: 12
            }
        }
    }
}
