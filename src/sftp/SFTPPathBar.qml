import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The crumbs of the shown folder, each opening its folder, with a loading
// line along the bar's bottom edge while a listing runs, and a Cancel for a
// listing that takes a while. Neither changes the bar's height, so the rows
// below stay where they are while a listing runs.
Rectangle {
    id: bar

    required property SFTPBrowserScreenModel screenModel
    readonly property SFTPBrowserModel model: screenModel.model

    implicitHeight: row.implicitHeight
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

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        OttavPathCrumbs {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            crumbs: bar.model ? bar.model.breadcrumbs : []
            crumbsEnabled: bar.model !== null && !bar.model.isBusy
            onCrumbClicked: index => bar.screenModel.openCrumb(index)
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
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: bar.loading
        indeterminate: true
        palette.dark: OttavThemePaletteKey.accent
    }
}
