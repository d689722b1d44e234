import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The host editor's "Terminal Profile" section: the host's own theme, font
// size, scrollback and accessory keys, each following Settings until set.
HostFormSection {
    id: section

    required property HostTerminalProfileForm profile
    // Opens the accessory-key screen.
    signal chooseAccessoryKeys()

    header: qsTr("Terminal Profile")
    footer: qsTr("Leave values on Use Global Setting to follow Settings. Per-host overrides apply when this host opens a terminal session.")

    HostFormPicker {
        objectName: "themePicker"
        title: qsTr("Theme")
        options: section.profile.themeOptions
        value: section.profile.terminalProfileThemeID
        onPicked: value => section.profile.terminalProfileThemeID = value
    }
    HostFormSwitch {
        objectName: "customFontSizeSwitch"
        title: qsTr("Custom Font Size")
        checked: section.profile.useCustomTerminalFontSize
        onToggled: checked => section.profile.useCustomTerminalFontSize = checked
    }
    RowLayout {
        visible: section.profile.useCustomTerminalFontSize
        Layout.fillWidth: true

        Label {
            Layout.fillWidth: true
            text: qsTr("Font Size")
            color: OttavThemePaletteKey.text
            font.pixelSize: 15
        }
        Label {
            text: section.profile.fontSizeText
            color: OttavThemePaletteKey.secondaryText
            font.pixelSize: 15
        }
        SpinBox {
            objectName: "fontSizeStepper"
            from: 10
            to: 24
            stepSize: 1
            value: section.profile.terminalProfileFontSize
            onValueModified: section.profile.terminalProfileFontSize = value
        }
    }
    HostFormPicker {
        objectName: "scrollbackPicker"
        title: qsTr("Scrollback")
        options: section.profile.scrollbackOptions
        value: section.profile.terminalProfileScrollbackLines
        onPicked: value => section.profile.terminalProfileScrollbackLines = value
    }
    HostFormSwitch {
        objectName: "customAccessoryBarSwitch"
        title: qsTr("Custom Accessory Bar")
        checked: section.profile.useCustomTerminalAccessoryKeys
        onToggled: checked => section.profile.useCustomTerminalAccessoryKeys = checked
    }
    HostFormLinkRow {
        objectName: "accessoryKeysRow"
        visible: section.profile.useCustomTerminalAccessoryKeys
        symbol: "\u2328"
        text: qsTr("Accessory Bar Keys")
        value: section.profile.accessoryKeyCount
        onClicked: section.chooseAccessoryKeys()
    }
}
