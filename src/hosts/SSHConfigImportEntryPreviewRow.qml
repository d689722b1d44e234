import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One parsed entry: its selection switch, alias, duplicate badge and
// connection line, then its detail lines and hints. Its wildcard notes and
// not-applied lines follow as rows of their own.
ColumnLayout {
    id: row

    required property string title
    required property bool isSelected
    required property bool isDuplicate
    required property string connectionLine
    required property var details
    signal selectionToggled(bool selected)

    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                spacing: 6
                Label {
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    Layout.maximumWidth: row.width - 160
                    color: OttavThemePaletteKey.text
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "duplicateBadge"
                    visible: row.isDuplicate
                    text: "\u26A0 " + qsTr("Duplicate")
                    color: OttavThemePaletteKey.isDark ? "#FF9F0A" : "#FF9500"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
            Label {
                Layout.fillWidth: true
                text: row.connectionLine
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 12
            }
        }
        OttavSwitch {
            objectName: "entrySwitch"
            checked: row.isSelected
            Accessible.name: row.title
            onToggled: row.selectionToggled(checked)
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.bottomMargin: 4
        spacing: 6
        Repeater {
            model: row.details
            Loader {
                required property var modelData
                Layout.fillWidth: true
                sourceComponent: modelData.kind === "line" ? detailLine : noteRow
                Component {
                    id: detailLine
                    SSHConfigImportDetailLine {
                        title: modelData.title
                        value: modelData.value
                    }
                }
                Component {
                    id: noteRow
                    SSHConfigImportParseNoteRow {
                        title: modelData.title
                        detail: modelData.detail
                        symbol: modelData.symbol
                        tint: modelData.tint
                    }
                }
            }
        }
    }
}
