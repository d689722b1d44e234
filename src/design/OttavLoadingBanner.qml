import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// A panel for work in progress: a spinner, the title with an optional
// detail line and action button, and a progress bar that is determinate
// while `progress` is set. Texts are shown as given.
Control {
    id: banner

    required property string title
    // A second line; hidden when empty.
    property string detail
    // A symbol name callers pass along; the banner does not draw it.
    property string systemImage
    // A fraction from 0 to 1, or undefined for work of unknown length.
    property var progress
    // The action button shows only when both the title and the function are
    // given.
    property string actionTitle
    property int actionTone: OttavCapsuleButtonStyle.Primary
    property var action

    readonly property bool hasProgress: typeof progress === "number" && !isNaN(progress)
    readonly property bool hasAction: actionTitle !== "" && typeof action === "function"

    padding: 12

    background: Item {
        OttavShadow {
            anchors.fill: parent
            cornerRadius: 14
            color: Qt.alpha("black", OttavThemePaletteKey.isDark ? 0.28 : 0.12)
            blur: 8
            offsetY: 3
        }
        Rectangle {
            objectName: "bannerPanel"
            anchors.fill: parent
            radius: 14
            // Opaque: laid over terminal output, which must not show through.
            color: OttavThemePaletteKey.surface
            border.width: 1
            border.color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.2)
        }
    }

    contentItem: ColumnLayout {
        spacing: 9

        RowLayout {
            spacing: 10

            BusyIndicator {
                objectName: "bannerSpinner"
                running: true
                implicitWidth: 20
                implicitHeight: 20
                padding: 0
                palette.dark: OttavThemePaletteKey.secondaryText
            }

            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true

                Label {
                    objectName: "bannerTitle"
                    Layout.fillWidth: true
                    text: banner.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: OttavThemePaletteKey.text
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "bannerDetail"
                    Layout.fillWidth: true
                    visible: banner.detail !== ""
                    text: banner.detail
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 12
                }
            }

            OttavCapsuleButtonStyle {
                objectName: "bannerAction"
                visible: banner.hasAction
                text: banner.actionTitle
                tone: banner.actionTone
                size: OttavCapsuleButtonStyle.Compact
                onClicked: banner.action()
            }
        }

        ProgressBar {
            objectName: "bannerProgress"
            Layout.fillWidth: true
            from: 0
            to: 1
            indeterminate: !banner.hasProgress
            value: banner.hasProgress ? banner.progress : 0
            palette.dark: OttavThemePaletteKey.accent
            palette.midlight: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.2)
        }
    }
}
