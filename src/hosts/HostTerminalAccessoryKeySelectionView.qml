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

    header: ToolBar {
        background: Rectangle {
            color: OttavThemePaletteKey.surface
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8

            OttavIconButtonStyle {
                objectName: "backButton"
                text: "\u2039"
                Accessible.name: qsTr("Back")
                onClicked: page.StackView.view.pop()
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.title
                color: OttavThemePaletteKey.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Item {
                implicitWidth: 34
            }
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

            Repeater {
                model: TerminalAccessoryKeyCatalog.categories

                HostFormSection {
                    id: category

                    required property var modelData

                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    header: modelData.title

                    Repeater {
                        model: category.modelData.keys

                        // Anchored rather than laid out, so the row takes
                        // the height of its wrapped help text.
                        Item {
                            id: keyRow

                            required property var modelData

                            Layout.fillWidth: true
                            implicitHeight: Math.max(texts.implicitHeight, keySwitch.implicitHeight)

                            ColumnLayout {
                                id: texts
                                anchors.left: parent.left
                                anchors.right: keySwitch.left
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 3

                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 8
                                    Label {
                                        Layout.fillWidth: true
                                        text: keyRow.modelData.title
                                        color: OttavThemePaletteKey.text
                                        font.pixelSize: 15
                                    }
                                    Label {
                                        text: keyRow.modelData.shortLabel
                                        color: OttavThemePaletteKey.secondaryText
                                        font.pixelSize: 12
                                        font.family: "monospace"
                                        font.weight: Font.DemiBold
                                    }
                                }
                                HostFormCaption {
                                    text: keyRow.modelData.helpText
                                }
                            }
                            Switch {
                                id: keySwitch
                                objectName: "keySwitch_" + keyRow.modelData.rawValue
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                checked: page.profile.terminalProfileAccessoryKeys.indexOf(keyRow.modelData.rawValue) >= 0
                                onToggled: page.profile.setAccessoryKeySelected(keyRow.modelData.rawValue, checked)
                            }
                        }
                    }
                }
            }

            Item {
                implicitHeight: 12
            }
        }
    }
}
