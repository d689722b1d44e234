import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The terminal's search bar, in the toolbar in place of the session's
// actions. Tab and Shift+Tab go round the bar's own controls while it is
// open, never on to the terminal (whose Tab is the shell's), and Escape on
// any of them closes it. A click on a button leaves the keyboard where it
// was.
RowLayout {
    id: searchBar

    required property TerminalScreenModel screenModel

    // A button of the bar. Each control of the bar takes Tab itself, before
    // the bar could see it.
    component SearchBarButton: OttavIconButtonStyle {
        size: 30
        focusPolicy: Qt.TabFocus
        Keys.onTabPressed: searchBar.step(this, true)
        Keys.onBacktabPressed: searchBar.step(this, false)
    }

    function step(from, forward) {
        const stops = [searchField, previousMatchButton, nextMatchButton, closeSearchButton]
            .filter(item => item.visible && item.enabled)
        const at = stops.indexOf(from)
        const next = stops[(at + (forward ? 1 : stops.length - 1)) % stops.length]
        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    objectName: "searchBar"
    spacing: 8
    Keys.onEscapePressed: searchBar.screenModel.closeSearch()

    TextField {
        id: searchField
        objectName: "searchField"
        Layout.fillWidth: true
        placeholderText: qsTr("Search terminal")
        text: searchBar.screenModel.terminalSearchText
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        Accessible.description: qsTr("Search scrollback and the current screen.")
        onTextEdited: searchBar.screenModel.terminalSearchText = text
        // Return steps to the next match, Shift+Return back.
        onAccepted: searchBar.screenModel.findInTerminal(false)
        Keys.onPressed: event => {
            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                    && (event.modifiers & Qt.ShiftModifier)) {
                searchBar.screenModel.findInTerminal(true)
                event.accepted = true
            }
        }
        onActiveFocusChanged: searchBar.screenModel.isTerminalSearchFieldFocused = activeFocus
        Keys.onTabPressed: searchBar.step(this, true)
        Keys.onBacktabPressed: searchBar.step(this, false)

        Connections {
            target: searchBar.screenModel
            function onChanged() {
                if (searchBar.screenModel.isTerminalSearchFieldFocused && !searchField.activeFocus
                        && searchBar.screenModel.showsSearchBar)
                    searchField.forceActiveFocus()
            }
        }
    }
    // Which match is shown, of how many ("3 of 201").
    Label {
        objectName: "searchStatus"
        visible: searchBar.screenModel.hasSearchQuery
        text: searchBar.screenModel.searchStatusText
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: searchBar.screenModel.isSearchStatusWarning ? OttavThemePaletteKey.red
                                                           : OttavThemePaletteKey.secondaryText
    }
    SearchBarButton {
        id: previousMatchButton
        objectName: "previousMatchButton"
        keyboardSuccessor: searchField
        enabled: searchBar.screenModel.hasSearchQuery
        text: "\u2303"
        Accessible.name: qsTr("Previous Match")
        onClicked: searchBar.screenModel.findInTerminal(true)
    }
    SearchBarButton {
        id: nextMatchButton
        objectName: "nextMatchButton"
        keyboardSuccessor: searchField
        enabled: searchBar.screenModel.hasSearchQuery
        text: "\u2304"
        Accessible.name: qsTr("Next Match")
        onClicked: searchBar.screenModel.findInTerminal(false)
    }
    SearchBarButton {
        id: closeSearchButton
        objectName: "closeSearchButton"
        text: "\u2715"
        Accessible.name: qsTr("Close Search")
        onClicked: searchBar.screenModel.closeSearch()
    }
}
