import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The accessory keys as switches, one form section per catalogue group:
// each row shows the key's title, its label on the bar and its help text.
// The switches show `selectedKeys`; a flip is reported through `keyToggled`
// and shows once the owner's selection has changed.
ColumnLayout {
    id: sections

    // Raw values of the keys switched on.
    property var selectedKeys: []
    signal keyToggled(string rawValue, bool on)

    spacing: 18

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

                // Anchored rather than laid out, so the row takes the
                // height of its wrapped help text.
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
                            OttavKeyCaption {
                                label: keyRow.modelData.shortLabel
                                color: OttavThemePaletteKey.secondaryText
                                font.pixelSize: 12
                            }
                        }
                        HostFormCaption {
                            text: keyRow.modelData.helpText
                        }
                    }
                    OttavSwitch {
                        id: keySwitch
                        objectName: "keySwitch_" + keyRow.modelData.rawValue
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.name: keyRow.modelData.title
                        checked: sections.selectedKeys.indexOf(keyRow.modelData.rawValue) >= 0
                        onToggled: sections.keyToggled(keyRow.modelData.rawValue, checked)
                    }
                }
            }
        }
    }
}
