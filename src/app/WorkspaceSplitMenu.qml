import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Ottavel

// The split menu of the tab strip: shows another session beside the
// split-focus session, or ends the split. Its label says whether a split is
// on; the menu drops down below it.
T.AbstractButton {
    id: menuButton

    // The sessions the split can show on the right, in tab order: objects
    // with `sessionID` and `title`.
    property var candidates: []
    // The split-focus session's title; empty when there is none.
    property string focusTitle
    property bool isSplitActive: false

    signal splitWithSessionRequested(string sessionID)
    signal exitSplitRequested()
    // The menu went away, whether a row was chosen or not.
    signal menuClosed()

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 12
    rightPadding: 12
    topPadding: 9
    bottomPadding: 9
    enabled: candidates.length > 0
    opacity: enabled ? 1 : 0.45

    // Reached with Tab only: a click leaves the keyboard with the terminal,
    // so Return never reopens the menu.
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: isSplitActive ? qsTr("Split view enabled") : qsTr("Open split view")

    onClicked: menu.open()

    contentItem: TabPillLabel {
        objectName: "splitMenuLabel"
        symbol: "rectangle.split.2x1"
        title: menuButton.isSplitActive ? qsTr("Split On") : qsTr("Split")
        caption: menuButton.isSplitActive ? qsTr("Two panes") : qsTr("Show two")
    }
    background: TabPill {
        isOn: menuButton.isSplitActive
    }

    component MenuRow: ItemDelegate {
        id: row

        property string symbol

        width: parent ? parent.width : implicitWidth
        contentItem: Row {
            spacing: 10

            OttavSymbol {
                id: rowSymbol

                anchors.verticalCenter: parent.verticalCenter
                name: row.symbol
                color: row.enabled ? OttavThemePaletteKey.text : OttavThemePaletteKey.secondaryText
                font.pixelSize: 15
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                // Within the row: a session's title ("user@host: folder") may
                // be far wider than the menu.
                width: Math.min(implicitWidth, row.availableWidth - rowSymbol.width - parent.spacing)
                text: row.text
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: OttavThemePaletteKey.text
                font.pixelSize: 15
            }
        }
        background: Rectangle {
            color: row.down || row.hovered ? Qt.alpha(OttavThemePaletteKey.accent, 0.16) : "transparent"
            radius: 8
        }
    }

    Popup {
        id: menu

        objectName: "splitMenuPopup"
        onClosed: menuButton.menuClosed()
        y: menuButton.height + 4
        padding: 6
        width: Math.max(220, Math.min(360, entries.implicitWidth + leftPadding + rightPadding))

        background: Rectangle {
            color: OttavThemePaletteKey.elevatedSurface
            radius: 12
            border.width: 1
            border.color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.24)
        }

        contentItem: Column {
            id: entries

            spacing: 2

            MenuRow {
                objectName: "exitSplitEntry"
                visible: menuButton.isSplitActive
                text: qsTr("Exit Split View")
                symbol: "rectangle"
                onClicked: {
                    menu.close()
                    menuButton.exitSplitRequested()
                }
            }
            Rectangle {
                visible: menuButton.isSplitActive
                width: parent.width
                height: 1
                color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.24)
            }
            Text {
                objectName: "splitSectionHeader"
                leftPadding: 12
                topPadding: 6
                bottomPadding: 4
                width: parent.width
                elide: Text.ElideMiddle
                textFormat: Text.PlainText
                text: qsTr("Split %1 with").arg(menuButton.focusTitle !== ""
                                                ? OttavVisibleText.isolated(menuButton.focusTitle)
                                                : qsTr("selected session"))
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            Repeater {
                model: menuButton.candidates

                MenuRow {
                    required property var modelData

                    objectName: "splitCandidate"
                    text: OttavVisibleText.visible(modelData.title)
                    symbol: "rectangle.split.2x1"
                    onClicked: {
                        menu.close()
                        menuButton.splitWithSessionRequested(modelData.sessionID)
                    }
                }
            }
        }
    }
}
