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

        OttavPathCrumbs {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            crumbs: bar.model ? bar.model.breadcrumbs : []
            crumbsEnabled: bar.model !== null && !bar.model.isBusy
            onCrumbClicked: index => bar.screenModel.openCrumb(index)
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
