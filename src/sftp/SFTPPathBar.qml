import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The crumbs of the shown folder, each opening its folder, with a loading
// line under them while a listing runs, and a Cancel for a listing that
// takes a while.
Rectangle {
    id: bar

    required property SFTPBrowserScreenModel screenModel
    readonly property SFTPBrowserModel model: screenModel.model

    implicitHeight: column.implicitHeight
    color: OttavThemePaletteKey.surface

    readonly property bool loading: model !== null && model.isLoading
    // Offered only once a listing has run a moment, so that quick ones do
    // not flash it.
    property bool offersCancel: false
    onLoadingChanged: offersCancel = false
    Timer {
        interval: 500
        running: bar.loading
        onTriggered: bar.offersCancel = true
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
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
            OttavCapsuleButtonStyle {
                objectName: "cancelLoadingButton"
                Layout.rightMargin: 12
                visible: bar.offersCancel && bar.loading
                text: qsTr("Cancel")
                tone: OttavCapsuleButtonStyle.Destructive
                size: OttavCapsuleButtonStyle.Compact
                onClicked: bar.model.cancelLoading()
            }
        }
        ProgressBar {
            objectName: "pathLoadingLine"
            Layout.fillWidth: true
            visible: bar.loading
            indeterminate: true
            palette.dark: OttavThemePaletteKey.accent
        }
    }
}
