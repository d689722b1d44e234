import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The crumbs of the shown folder, each opening its folder, with a loading
// line under them while a listing runs.
Rectangle {
    id: bar

    required property SFTPBrowserScreenModel screenModel
    readonly property SFTPBrowserModel model: screenModel.model

    implicitHeight: column.implicitHeight
    color: OttavThemePaletteKey.surface

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: crumbs.implicitHeight + 12
            contentWidth: crumbs.implicitWidth + 24
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: crumbs
                x: 12
                y: 6
                spacing: 4

                Repeater {
                    model: bar.model ? bar.model.breadcrumbs : []

                    Row {
                        required property var modelData
                        required property int index
                        spacing: 4

                        OttavCapsuleButtonStyle {
                            objectName: "pathCrumb"
                            text: modelData.title
                            tone: modelData.isCurrent ? OttavCapsuleButtonStyle.Neutral
                                                      : OttavCapsuleButtonStyle.Secondary
                            size: OttavCapsuleButtonStyle.Compact
                            enabled: !modelData.isCurrent && !bar.model.isBusy
                            onClicked: bar.screenModel.openCrumb(index)
                        }
                        OttavSymbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.right"
                            color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.6)
                            font.pixelSize: 10
                        }
                    }
                }
            }
        }
        ProgressBar {
            objectName: "pathLoadingLine"
            Layout.fillWidth: true
            visible: bar.model !== null && bar.model.isLoading
            indeterminate: true
            palette.dark: OttavThemePaletteKey.accent
        }
    }
}
