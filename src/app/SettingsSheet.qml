import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// "Settings": the theme, the terminal defaults, the accessory-bar keys and
// the way to the SSH keys, which are pushed inside the sheet's own stack.
// Every change is stored the moment it is made; Done only ends the sheet
// with `finished`. The form reads the stored values again each time it
// comes on screen.
Page {
    id: page

    required property SSHKeyStore keyStore
    // The app's voice controller; without one the voice sections are hidden.
    property VoiceInputController voiceController: null
    readonly property SettingsSheetModel settings: sheetModel

    signal finished()

    title: qsTr("Settings")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    SettingsSheetModel {
        id: sheetModel
        voiceController: page.voiceController
    }

    StackView.onActivating: sheetModel.loadStoredSettings()
    // Back from a screen opened by keyboard, the keyboard is on its row
    // again: the Back that had it is gone.
    StackView.onActivated: if (keyboardOpener) keyboardOpener.forceActiveFocus(Qt.TabFocusReason)

    // The row whose screen is open, when the keyboard opened it.
    property Item keyboardOpener: null
    // Opens `screen` over the settings; opened by keyboard, the keyboard
    // goes on to the screen's first control, where its ring shows, instead
    // of staying on the row now out of view.
    function openScreen(screen, row) {
        keyboardOpener = row.activeFocus && OttavInputSource.fromKeyboard ? row : null
        const shown = page.StackView.view.push(screen)
        if (keyboardOpener)
            shown.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
    }

    header: OttavSheetToolBar {
        title: page.title
        trailing: OttavToolButton {
            objectName: "settingsDoneButton"
            text: qsTr("Done")
            onClicked: page.finished()
        }
    }

    Component {
        id: accessoryBarScreen
        TerminalAccessoryBarSettingsView {}
    }
    Component {
        id: keyListScreen
        SSHKeyListView {
            keyStore: page.keyStore
        }
    }

    OttavThemedScrollContent {
        id: scroll
        objectName: "settingsScroll"
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 18

            Item {
                implicitHeight: 4
            }

            HostFormSection {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("Appearance")
                footer: OttavThemeCatalog.descriptionFor(sheetModel.selectedThemeID)

                HostFormPicker {
                    objectName: "themePicker"
                    title: qsTr("IDE Theme")
                    options: sheetModel.themeOptions
                    value: sheetModel.selectedThemeID
                    onPicked: value => sheetModel.selectTheme(value)
                }
                ThemePreviewRow {
                    objectName: "themePreview"
                    visible: sheetModel.hasThemePreview
                    colors: sheetModel.previewColors
                    isDark: sheetModel.previewIsDark
                    secondaryText: sheetModel.previewSecondaryText
                }
            }

            HostFormSection {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("Terminal")
                footer: qsTr("The CPU renderer is the stable default. The GPU renderer can be faster, but may corrupt glyphs on some devices. Lower scrollback uses less memory. Font size applies to new terminal screens and live-updates active sessions when possible. Choose which shortcut buttons appear in the accessory bar. Individual hosts can override these defaults in Host Editor.")

                HostFormSwitch {
                    objectName: "rendererSwitch"
                    title: qsTr("Use GPU Renderer (Experimental)")
                    checked: sheetModel.useMetalRenderer
                    onToggled: checked => sheetModel.setRendererEnabled(checked)
                }
                HostFormPicker {
                    objectName: "scrollbackPicker"
                    title: qsTr("Scrollback Lines")
                    options: sheetModel.scrollbackOptions
                    value: sheetModel.scrollbackLines
                    onPicked: value => sheetModel.pickScrollbackLines(value)
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10

                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Font Size")
                        color: OttavThemePaletteKey.text
                        font.pixelSize: 15
                    }
                    // A stepper: hundredths of a point, so that a stored
                    // fraction steps by whole points. The size shows
                    // between its - and +.
                    SpinBox {
                        id: fontSizeStepper
                        objectName: "fontSizeStepper"
                        from: 1000
                        to: 2400
                        stepSize: 100
                        value: Math.round(sheetModel.fontSize * 100)
                        onValueModified: sheetModel.stepFontSize(value / 100)
                        Accessible.name: qsTr("Font Size")
                        contentItem: Label {
                            objectName: "fontSizeText"
                            text: sheetModel.fontSizeText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            leftPadding: 6
                            rightPadding: 6
                            color: OttavThemePaletteKey.text
                            font.pixelSize: 15
                        }
                        OttavFocusRing {
                            objectName: "fontSizeFocusRing"
                            visible: fontSizeStepper.visualFocus
                            radius: 6
                        }
                    }
                }
                HostFormButton {
                    objectName: "resetFontSizeButton"
                    text: qsTr("Reset Font Size")
                    enabled: sheetModel.canResetFontSize
                    // The stepper's own text holds its keyboard, as when Tab
                    // reaches it: given to the stepper itself, Tab from it
                    // went backwards.
                    keyboardSuccessor: fontSizeStepper.contentItem
                    onClicked: sheetModel.resetFontSize()
                }
                HostFormLinkRow {
                    objectName: "accessoryBarKeysRow"
                    symbol: "\u2328"
                    text: qsTr("Accessory Bar Keys")
                    value: sheetModel.accessoryKeyCount
                    onClicked: page.openScreen(accessoryBarScreen, this)
                }
            }

            HostFormSection {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("Security")
                footer: qsTr("Generate reusable ed25519 identities, keep private keys in the system keyring, and copy/share public keys for server setup.")

                HostFormLinkRow {
                    objectName: "sshKeysRow"
                    symbol: "\u26B7"
                    text: qsTr("SSH Keys")
                    onClicked: page.openScreen(keyListScreen, this)
                }
            }

            HostFormSection {
                objectName: "voiceEngineSection"
                visible: page.voiceController !== null
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("Voice Input Engine")
                footer: sheetModel.engineFooter

                HostFormPicker {
                    objectName: "voiceEnginePicker"
                    title: qsTr("Engine")
                    options: sheetModel.engineOptions
                    value: sheetModel.selectedEngine
                    onPicked: value => sheetModel.pickEngine(value)
                }
            }

            HostFormSection {
                objectName: "whisperModelSection"
                visible: sheetModel.showsModelSection
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("Whisper Model")
                footer: sheetModel.modelFooter

                HostFormPicker {
                    objectName: "whisperModelPicker"
                    title: qsTr("Model")
                    options: sheetModel.modelOptions
                    value: sheetModel.selectedModel
                    onPicked: value => sheetModel.pickModel(value)
                }
            }

            HostFormSection {
                objectName: "largeModelWarning"
                visible: sheetModel.showsLargeModelWarning
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16

                TunnelSymbolLabel {
                    Layout.fillWidth: true
                    symbol: "exclamationmark.triangle.fill"
                    text: qsTr("This is a large download that uses a lot of memory. On a phone it may be slow to transcribe, and on older devices it can fail to load. Large v3 Turbo is a better balance for on-device use.")
                    pixelSize: 13
                }
            }

            Item {
                implicitHeight: 12
            }
        }
    }
}
