import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// "Voice": records speech through the shared voice controller and either
// hands the transcript to the terminal for review (Dictate) or runs the
// snippet whose name was said (Run Snippet). The results leave through
// `inserted` and `snippetChosen`, each followed by `finished`; Cancel and
// Escape end the sheet with `finished` alone. Closing it any way cancels
// the recording.
Page {
    id: sheet

    required property VoiceInputController controller
    required property SnippetStore snippetStore
    // A null id leaves only the global snippets.
    required property var hostID
    required property string hostName
    readonly property VoiceDictationSheetModel sheetModel: voice

    signal inserted(string text)
    signal snippetChosen(snippet chosen)
    signal finished()

    title: voice.title
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    VoiceDictationSheetModel {
        id: voice
        controller: sheet.controller
        snippetStore: sheet.snippetStore
        hostID: sheet.hostID
        hostName: sheet.hostName
        onInsert: text => sheet.inserted(text)
        onRunSnippet: chosen => sheet.snippetChosen(chosen)
        onFinished: sheet.finished()
    }
    // The keys go to the sheet, not to the terminal under it.
    Component.onCompleted: {
        voice.appear()
        recordButton.forceActiveFocus()
    }

    header: OttavSheetToolBar {
        title: sheet.title
        leading: OttavToolButton {
            objectName: "voiceCancelButton"
            text: qsTr("Cancel")
            onClicked: voice.dismiss()
        }
    }

    // A capsule button whose title follows its symbol.
    component SymbolButton: OttavCapsuleButtonStyle {
        id: button
        property string symbol
        property string title
        text: glyph.text + "  " + title
        Accessible.name: title
        OttavSymbol {
            id: glyph
            visible: false
            name: button.symbol
        }
    }

    // What the sheet shows scrolls in a short window; Record and the
    // action below it stay in view at every size, and a new message (a
    // failure, what a spoken snippet name found) is scrolled into view.
    OttavThemedScrollContent {
        id: scroll
        anchors.fill: parent
        // Of its own, not its content's: the sheet's frame sizes it.
        implicitWidth: 360
        implicitHeight: 360
        contentWidth: availableWidth
        contentHeight: column.height + 16

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: scroll.availableWidth - 32
            // The window's height where the content leaves room, so that the
            // microphone keeps to the middle.
            height: Math.max(implicitHeight, scroll.availableHeight - 16)
            spacing: 20

            OttavSegmentedControl {
                objectName: "voiceModePicker"
                Layout.fillWidth: true
                segmentName: "voiceMode_"
                options: [
                    { value: "dictate", title: qsTr("Dictate"), symbol: "text.cursor" },
                    { value: "command", title: qsTr("Run Snippet"), symbol: "bolt.fill" }
                ]
                value: voice.mode
                Accessible.name: qsTr("Mode")
                onPicked: mode => voice.mode = mode
            }

            Label {
                objectName: "voiceHint"
                Layout.fillWidth: true
                text: voice.hint
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 13
            }

            Item {
                Layout.fillHeight: true
            }

            OttavSymbol {
                id: microphone
                objectName: "voiceMicrophone"
                // Dimmed every other beat while listening.
                property bool dimmed: false

                Layout.alignment: Qt.AlignHCenter
                name: voice.microphoneSymbol
                font.pixelSize: 52
                color: voice.isListening ? OttavThemePaletteKey.red : OttavThemePaletteKey.secondaryText
                opacity: dimmed ? 0.35 : 1

                // The waveform blinks while it listens, in steps rather than a
                // fade: every change redraws the whole window, which costs a
                // software renderer dearly, so it changes twice a second at
                // most. With less motion asked for, it stays lit.
                Timer {
                    interval: 500
                    repeat: true
                    running: voice.isListening && !OttavMotionPreference.reduceMotion
                    onRunningChanged: if (!running) microphone.dimmed = false
                    onTriggered: microphone.dimmed = !microphone.dimmed
                }
            }

            // What is heard and what will be inserted: kept in view as the
            // sheet starts listening and as the words change, above the mode
            // picker and hint in a short window. A failure, said below it,
            // is scrolled to after.
            ColumnLayout {
                id: heard
                objectName: "voiceHeard"
                Layout.fillWidth: true
                spacing: 20

                readonly property bool listening: voice.isListening
                readonly property string words: voice.transcriptText

                function show() {
                    scroll.keepInView(heard)
                }
                onListeningChanged: if (listening) show()
                // Not over a message that says what became of the words.
                onWordsChanged: if (voice.errorMessage === "" && voice.commandMessage === "") show()

                Label {
                    objectName: "voiceStatus"
                    Layout.alignment: Qt.AlignHCenter
                    text: voice.statusText
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }

                // The transcript follows its end as text comes, until the person
                // scrolls up; scrolled back to the end, it follows again.
                Flickable {
                    id: transcriptScroll
                    objectName: "voiceTranscriptScroll"
                    property bool followsEnd: true
                    readonly property real endY: Math.max(0, contentHeight - height)

                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(110, transcriptBox.implicitHeight)
                    contentWidth: width
                    contentHeight: transcriptBox.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: OttavScrollBar {}

                    onEndYChanged: {
                        // Text that fits is at its end wherever the view was.
                        if (endY === 0)
                            followsEnd = true
                        if (followsEnd || contentY > endY)
                            contentY = endY
                    }
                    // From the sizes themselves: the view pulls contentY back as the
                    // text reflows before endY has followed, which is no scroll.
                    onContentYChanged: followsEnd = contentY >= Math.max(0, contentHeight - height) - 1

                    Label {
                        id: transcriptBox
                        objectName: "voiceTranscript"
                        width: transcriptScroll.width
                        padding: 12
                        text: voice.transcriptText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: "monospace"
                        font.pixelSize: 15
                        color: voice.showsPlaceholder ? OttavThemePaletteKey.secondaryText : OttavThemePaletteKey.text
                        background: Rectangle {
                            radius: 12
                            color: Qt.alpha("gray", 0.12)
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "voiceDownload"
                visible: voice.modelStatus === "download"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 6

                Label {
                    text: voice.downloadLabel
                    color: OttavThemePaletteKey.text
                    font.pixelSize: 13
                }
                ProgressBar {
                    objectName: "voiceDownloadBar"
                    Layout.fillWidth: true
                    indeterminate: !voice.hasDownloadFraction
                    from: 0
                    to: 1
                    value: voice.downloadFraction
                }
                Label {
                    objectName: "voiceDownloadPercent"
                    visible: voice.hasDownloadFraction
                    text: voice.downloadPercentText
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 11
                }
                Label {
                    visible: !voice.hasDownloadFraction
                    Layout.fillWidth: true
                    text: qsTr("This happens once. It may take a while on a large model.")
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 11
                }
            }

            ColumnLayout {
                objectName: "voicePreparing"
                visible: voice.modelStatus === "preparing"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 6

                Label {
                    text: qsTr("Optimising model for this device\u2026")
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 13
                }
                ProgressBar {
                    Layout.fillWidth: true
                    indeterminate: true
                }
            }

            // Why the model is missing, once, what needs none, and Retry.
            Column {
                id: modelFailure
                objectName: "voiceModelFailure"
                visible: voice.modelStatus === "failed"
                Layout.fillWidth: true
                spacing: 8
                onVisibleChanged: if (visible) scroll.keepInView(this)

                TunnelSymbolLabel {
                    width: modelFailure.width
                    symbol: "exclamationmark.triangle.fill"
                    text: voice.modelFailureMessage
                    pixelSize: 13
                }
                Label {
                    objectName: "voiceModelFailureHint"
                    width: modelFailure.width
                    text: voice.modelFailureHint
                    wrapMode: Text.Wrap
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 12
                }
                OttavCapsuleButtonStyle {
                    objectName: "voiceModelRetryButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: OttavCapsuleButtonStyle.Compact
                    tone: OttavCapsuleButtonStyle.Secondary
                    text: qsTr("Retry")
                    onClicked: voice.retryModel()
                }
            }

            TunnelSymbolLabel {
                objectName: "voiceCommandMessage"
                visible: voice.commandMessage !== ""
                Layout.fillWidth: true
                symbol: voice.commandMessageSymbol
                text: voice.commandMessage
                pixelSize: 13
                onTextChanged: if (voice.commandMessage !== "") scroll.keepInView(this)
            }

            ColumnLayout {
                objectName: "voiceMatches"
                visible: voice.commandSection === "matches"
                Layout.fillWidth: true
                spacing: 6

                Repeater {
                    model: voice.matchRows

                    VoiceMatchRow {
                        required property var modelData
                        Layout.fillWidth: true
                        idText: modelData.idText
                        symbol: modelData.symbol
                        name: modelData.name
                        detail: modelData.detail
                        percentText: modelData.percentText
                        isTop: modelData.isTop
                        onRun: voice.runRow(idText)
                    }
                }
            }

            Label {
                objectName: "voiceError"
                visible: voice.errorMessage !== ""
                Layout.fillWidth: true
                text: voice.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: OttavThemePaletteKey.red
                font.pixelSize: 13
                onTextChanged: if (voice.errorMessage !== "") scroll.keepInView(this)
            }

            Item {
                Layout.fillHeight: true
            }
        }
    }

    footer: Pane {
        padding: 16
        topPadding: 8
        background: null

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 20

            SymbolButton {
                id: recordButton
                objectName: "voiceRecordButton"
                Layout.fillWidth: true
                symbol: voice.recordSymbol
                title: voice.recordTitle
                font.pixelSize: 20
                tone: voice.isRecording ? OttavCapsuleButtonStyle.Destructive : OttavCapsuleButtonStyle.Primary
                enabled: voice.isRecordEnabled
                onClicked: voice.toggleRecording()
            }

            SymbolButton {
                objectName: "voiceActionButton"
                Layout.fillWidth: true
                symbol: voice.actionSymbol
                title: voice.actionTitle
                tone: OttavCapsuleButtonStyle.Secondary
                enabled: voice.isActionEnabled
                onClicked: voice.performAction()
            }
        }
    }
}
