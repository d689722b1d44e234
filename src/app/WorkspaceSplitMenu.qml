import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Ottavel

// The split menu of the tab strip: shows another session beside the
// split-focus session, or ends the split. Its label says whether a split is
// on; the menu drops down below it and, as every menu, takes the keyboard
// while open: the arrows move through it, Return chooses, Escape closes.
T.AbstractButton {
    id: menuButton

    // The sessions the split can show on the right, in tab order: objects
    // with `sessionID` and `title`.
    property var candidates: []
    // The split-focus session's title; empty when there is none.
    property string focusTitle
    property bool isSplitActive: false
    // One line, for a short window.
    property bool compact: false

    signal splitWithSessionRequested(string sessionID)
    signal exitSplitRequested()
    // The menu went away, whether a row was chosen or not.
    signal menuClosed()

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 12
    rightPadding: 12
    topPadding: compact ? 5 : 9
    bottomPadding: compact ? 5 : 9
    enabled: candidates.length > 0
    opacity: enabled ? 1 : 0.45

    // Reached with Tab only: a click leaves the keyboard with the terminal,
    // so Return never reopens the menu.
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: isSplitActive ? qsTr("Split view enabled") : qsTr("Open split view")

    onClicked: menu.open()
    Keys.onReturnPressed: menu.open()
    Keys.onEnterPressed: menu.open()

    contentItem: TabPillLabel {
        objectName: "splitMenuLabel"
        symbol: "rectangle.split.2x1"
        compact: menuButton.compact
        title: menuButton.isSplitActive ? qsTr("Split On") : qsTr("Split")
        caption: menuButton.isSplitActive ? qsTr("Two panes") : qsTr("Show two")
    }
    background: TabPill {
        isOn: menuButton.isSplitActive
        hasFocusRing: menuButton.visualFocus
    }

    OttavMenu {
        id: menu

        // The entries before the candidates: Exit Split View, its divider
        // and the section's header.
        readonly property int candidatesStart: 3

        objectName: "splitMenuPopup"
        y: menuButton.height + 4
        // As wide as its header needs, within 220 to 360 and the window's
        // room: a menu's own width follows its background alone, which cut
        // the header's end off.
        width: Math.max(220, Math.min(360, menuButton.Window.width - 2 * margins,
                                      sectionHeader.implicitWidth + leftPadding + rightPadding))
        onClosed: menuButton.menuClosed()

        OttavSymbolMenuItem {
            objectName: "exitSplitEntry"
            visible: menuButton.isSplitActive
            // Out of the arrows' way, and of the menu's height, when hidden.
            enabled: visible
            height: visible ? implicitHeight : 0
            text: qsTr("Exit Split View")
            symbol: "rectangle"
            onTriggered: {
                // Closed first: the request changes the entries, and a menu
                // whose chosen entry has gone stays open.
                menu.close()
                menuButton.exitSplitRequested()
            }
        }
        MenuSeparator {
            visible: menuButton.isSplitActive
            height: visible ? implicitHeight : 0
        }
        // Cut in its middle only past the widest menu; its whole text stays
        // its accessible name.
        Label {
            id: sectionHeader
            objectName: "splitSectionHeader"
            width: menu.availableWidth
            leftPadding: 12
            rightPadding: 12
            topPadding: 6
            bottomPadding: 4
            elide: Text.ElideMiddle
            textFormat: Text.PlainText
            text: qsTr("Split %1 with").arg(menuButton.focusTitle !== ""
                                            ? OttavVisibleText.isolated(menuButton.focusTitle)
                                            : qsTr("selected session"))
            Accessible.name: text
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        Instantiator {
            model: menuButton.candidates
            delegate: OttavSymbolMenuItem {
                required property var modelData

                objectName: "splitCandidate"
                text: OttavVisibleText.visible(modelData.title)
                symbol: "rectangle.split.2x1"
                onTriggered: {
                    menu.close()
                    menuButton.splitWithSessionRequested(modelData.sessionID)
                }
            }
            onObjectAdded: (index, entry) => menu.insertItem(menu.candidatesStart + index, entry)
            onObjectRemoved: (index, entry) => menu.removeItem(entry)
        }
    }
}
