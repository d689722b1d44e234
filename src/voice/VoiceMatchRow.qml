import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One snippet the voice sheet heard: its symbol, name, commands and score.
// The top row is highlighted and has no button of its own (the sheet's
// bottom button runs it); every other row has Run.
Rectangle {
    id: row

    required property string idText
    required property string symbol
    required property string name
    required property string detail
    required property string percentText
    required property bool isTop

    signal run()

    objectName: "voiceMatch_" + idText
    implicitHeight: content.implicitHeight + 12
    radius: 8
    color: isTop ? Qt.alpha(OttavThemePaletteKey.accent, 0.12) : Qt.alpha("gray", 0.08)
    Accessible.role: Accessible.ListItem
    Accessible.name: name

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 10

        OttavSymbol {
            Layout.preferredWidth: 20
            name: row.symbol
            color: row.isTop ? OttavThemePaletteKey.accent : OttavThemePaletteKey.secondaryText
            font.pixelSize: 15
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1

            Label {
                Layout.fillWidth: true
                text: OttavVisibleText.visible(row.name)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: OttavThemePaletteKey.text
                font.pixelSize: 15
                font.weight: row.isTop ? Font.DemiBold : Font.Normal
            }
            Label {
                Layout.fillWidth: true
                text: OttavVisibleText.visible(row.detail)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 11
            }
        }
        Label {
            text: row.percentText
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 11
        }
        OttavCapsuleButtonStyle {
            objectName: "voiceMatchRunButton"
            visible: !row.isTop
            tone: OttavCapsuleButtonStyle.Secondary
            size: OttavCapsuleButtonStyle.Compact
            text: "\u25B6  " + qsTr("Run")
            Accessible.name: qsTr("Run")
            onClicked: row.run()
        }
    }
}
