import QtQuick
import QtQuick.Layouts
import Ottavel

// A button of a banner over or below the terminal, on the round that Tab
// goes along. A button that goes or turns disabled with the keyboard on it
// gives the keyboard back to the terminal.
OttavCapsuleButtonStyle {
    id: button

    required property TerminalScreenBannerRound round

    Layout.fillWidth: true
    focusPolicy: Qt.TabFocus
    keyboardSuccessor: round.controller.view
    Keys.onTabPressed: round.move(button, 1)
    Keys.onBacktabPressed: round.move(button, -1)
}
