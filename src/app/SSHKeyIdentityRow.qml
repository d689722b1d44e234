import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// One reusable key in the key list: its name, algorithm, fingerprint and
// creation date over the Copy, View and Save buttons. Data text is shown as
// plain text; the row keeps no state.
ColumnLayout {
    id: row

    required property string name
    required property string algorithm
    required property string fingerprint
    required property string createdText
    required property bool copied

    signal copyRequested()
    signal showRequested()
    signal saveRequested()

    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 12

        OttavSymbol {
            Layout.preferredWidth: 28
            Layout.alignment: Qt.AlignTop
            name: "key.horizontal.fill"
            color: OttavThemePaletteKey.accent
            font.pixelSize: 20
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Label {
                objectName: "keyName"
                Layout.fillWidth: true
                text: OttavVisibleText.visible(row.name)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: OttavThemePaletteKey.text
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6

                Label {
                    text: row.algorithm
                    textFormat: Text.PlainText
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 2
                    bottomPadding: 2
                    background: Rectangle {
                        radius: height / 2
                        color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.12)
                    }
                }
                Label {
                    objectName: "keyFingerprint"
                    visible: row.fingerprint !== ""
                    Layout.fillWidth: true
                    text: row.fingerprint
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    color: OttavThemePaletteKey.secondaryText
                    font.family: "monospace"
                    font.pixelSize: 12
                }
            }
            Label {
                text: row.createdText
                textFormat: Text.PlainText
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 12
            }
        }
    }

    RowLayout {
        Layout.bottomMargin: 4
        spacing: 8

        OttavCapsuleButtonStyle {
            objectName: "copyKeyButton"
            size: OttavCapsuleButtonStyle.Compact
            tone: row.copied ? OttavCapsuleButtonStyle.Primary : OttavCapsuleButtonStyle.Secondary
            text: row.copied ? qsTr("Copied") : qsTr("Copy")
            onClicked: row.copyRequested()
        }
        OttavCapsuleButtonStyle {
            objectName: "viewKeyButton"
            size: OttavCapsuleButtonStyle.Compact
            tone: OttavCapsuleButtonStyle.Neutral
            text: qsTr("View")
            onClicked: row.showRequested()
        }
        OttavCapsuleButtonStyle {
            objectName: "saveKeyButton"
            size: OttavCapsuleButtonStyle.Compact
            tone: OttavCapsuleButtonStyle.Neutral
            text: qsTr("Save Public Key\u2026")
            onClicked: row.saveRequested()
        }
    }
}
