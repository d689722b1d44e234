import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The "Import SSH Config" sheet: previews one read config file, lets the
// person choose entries, a default user name and the policies, and imports
// on Import. Nothing is written before that. The preview is one list whose
// rows are built only while on screen, however large the file.
Page {
    id: page

    required property HostStore hostStore
    // The document from SSHConfigImportLoader.
    required property var document
    readonly property SSHConfigImportModel importModel: importer
    // The sheet should close.
    signal finished()

    title: qsTr("Import SSH Config")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    SSHConfigImportModel {
        id: importer
        store: page.hostStore
        document: page.document
        onFinished: page.finished()
    }

    header: OttavSheetToolBar {
        title: page.title
        leading: OttavToolButton {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            onClicked: page.finished()
        }
        trailing: OttavToolButton {
            id: importButton
            objectName: "importButton"
            text: importer.isImporting ? qsTr("Importing\u2026") : importer.importButtonTitle
            font.weight: Font.DemiBold
            enabled: importer.canImport && !importer.isImporting
            // Turned off while the import runs: the keyboard waits aside,
            // and comes back here once the outcome has been read.
            keyboardSuccessor: keyboardWhileImporting
            onClicked: importer.importSelectedEntries()
        }
    }

    OttavListView {
        id: preview
        objectName: "importPreview"
        anchors.fill: parent
        // What is being imported stays as it was chosen.
        enabled: !importer.isImporting
        model: importer
        spacing: 0
        topMargin: 12
        bottomMargin: 16

        // The header's wrapping texts take their heights over the first
        // frames, at the list's width, after the list has shown its top; a
        // list leaves its rows where they are while its header grows above
        // them, which opened the preview scrolled past its summary. Until
        // the person scrolls it, the list shows its top again whenever the
        // header changes height.
        property bool scrolledByPerson: false
        function showTopAgain() {
            if (!scrolledByPerson)
                contentY = originY - topMargin
        }
        onMovementStarted: scrolledByPerson = true
        onCurrentIndexChanged: if (activeFocus) scrolledByPerson = true
        Connections {
            target: preview.ScrollBar.vertical
            function onPressedChanged() { preview.scrolledByPerson = true }
        }
        Connections {
            target: preview.headerItem
            function onHeightChanged() { Qt.callLater(preview.showTopAgain) }
        }

        header: ColumnLayout {
            width: preview.width
            spacing: 18

            HostFormSection {
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                footer: qsTr("Review the parsed OpenSSH Host entries before saving them as Ottavel hosts.")
                HostFormValueRow {
                    title: qsTr("File")
                    value: importer.sourceName
                }
                HostFormValueRow {
                    title: qsTr("Parsed hosts")
                    value: importer.parsedHostCount
                }
                HostFormValueRow {
                    objectName: "selectedCountRow"
                    title: qsTr("Selected")
                    value: importer.selectedCount
                }
            }

            HostFormSection {
                visible: importer.hasEntries
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("Import Defaults")
                footer: importer.credentialFooter
                HostFormTextField {
                    objectName: "defaultUsernameField"
                    placeholderText: qsTr("Default username")
                    text: importer.defaultUsername
                    onTextEdited: importer.defaultUsername = text
                }
                HostFormPicker {
                    objectName: "credentialPicker"
                    title: qsTr("Credential Setup")
                    options: importer.credentialPolicyOptions
                    value: importer.credentialPolicy
                    onPicked: value => importer.credentialPolicy = value
                }
            }

            HostFormSection {
                objectName: "duplicatesSection"
                visible: importer.hasEntries && importer.hasDuplicates
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("Duplicates")
                footer: importer.duplicateFooter
                HostFormPicker {
                    objectName: "duplicatePicker"
                    title: qsTr("Duplicate Names")
                    options: importer.duplicatePolicyOptions
                    value: importer.duplicatePolicy
                    onPicked: value => importer.duplicatePolicy = value
                }
            }

            HostFormSection {
                visible: importer.hasEntries
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                HostFormButton {
                    objectName: "selectAllButton"
                    text: qsTr("Select All")
                    enabled: importer.canSelectAll
                    onClicked: importer.selectAll()
                }
                HostFormButton {
                    objectName: "deselectAllButton"
                    text: qsTr("Deselect All")
                    enabled: importer.canDeselectAll
                    onClicked: importer.deselectAll()
                }
            }

            HostFormSection {
                objectName: "noImportableHosts"
                visible: !importer.hasEntries
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "\u2315"
                        color: OttavThemePaletteKey.secondaryText
                        font.pixelSize: 34
                        Accessible.ignored: true
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("No Importable Hosts")
                        color: OttavThemePaletteKey.text
                        font.pixelSize: 17
                        font.weight: Font.Bold
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: qsTr("This file did not contain concrete Host entries that Ottavel can import yet.")
                        color: OttavThemePaletteKey.secondaryText
                        font.pixelSize: 14
                    }
                }
            }

            Label {
                visible: importer.hasEntries
                Layout.leftMargin: 32
                text: qsTr("Host Preview")
                color: OttavThemePaletteKey.secondaryText
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }

        delegate: Item {
            id: previewRow

            required property int index
            required property int kind
            required property string title
            required property var detail
            required property var symbol
            required property var tint
            required property var isSelected
            required property var isDuplicate
            required property var connectionLine
            required property var details
            required property var isNested

            width: preview.width
            implicitHeight: content.implicitHeight + (kind === SSHConfigImportModel.SectionHeader ? 0 : 12)

            Rectangle {
                visible: previewRow.kind !== SSHConfigImportModel.SectionHeader
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                color: OttavThemePaletteKey.surface
                // Rows of one entry read as one card: a line above each entry.
                Rectangle {
                    visible: previewRow.kind === SSHConfigImportModel.Entry && previewRow.index > 0
                    width: parent.width
                    height: 1
                    color: Qt.alpha(OttavThemePaletteKey.secondaryText, 0.16)
                }
            }

            Loader {
                id: content
                // A "Host *" block's lines stand indented under it.
                x: previewRow.isNested === true ? 50 : 30
                y: previewRow.kind === SSHConfigImportModel.SectionHeader ? 0 : 6
                width: previewRow.width - 30 - x
                sourceComponent: previewRow.kind === SSHConfigImportModel.Entry ? entryComponent
                               : previewRow.kind === SSHConfigImportModel.Note ? noteComponent : headerComponent
            }

            Component {
                id: entryComponent
                SSHConfigImportEntryPreviewRow {
                    title: previewRow.title
                    isSelected: previewRow.isSelected
                    isDuplicate: previewRow.isDuplicate
                    connectionLine: previewRow.connectionLine
                    details: previewRow.details
                    onSelectionToggled: selected => importer.setEntrySelected(previewRow.index, selected)
                }
            }
            Component {
                id: noteComponent
                SSHConfigImportParseNoteRow {
                    title: previewRow.title
                    detail: previewRow.detail
                    symbol: previewRow.symbol
                    tint: previewRow.tint
                }
            }
            Component {
                id: headerComponent
                Label {
                    topPadding: 18
                    bottomPadding: 6
                    leftPadding: 2
                    text: previewRow.title
                    color: OttavThemePaletteKey.secondaryText
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
        }
    }

    // Holds the keyboard, with no ring, while the Import button is off.
    Item {
        id: keyboardWhileImporting
        objectName: "keyboardWhileImporting"
    }

    // The outcome of an Import. Its button closes the sheet when a host was
    // written; closing it any other way keeps the sheet.
    OttavLoadingBanner {
        objectName: "importingBanner"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        visible: importer.isImporting
        title: qsTr("Importing\u2026")
        detail: qsTr("Checking that %1 hosts fit in your host list.")
                .arg(Number(importer.selectedCount).toLocaleString(Qt.locale("en_US"), "f", 0))
        systemImage: "hourglass"
    }

    OttavAlert {
        objectName: "summaryAlert"
        title: importer.summaryTitle
        message: importer.summaryMessage
        wanted: importer.hasSummary
        onClosed: {
            importer.dismissSummary()
            if (keyboardWhileImporting.activeFocus && importButton.enabled)
                importButton.forceActiveFocus(importButton.keyboardReason)
        }
        defaultItem: summaryButton

        OttavCapsuleButtonStyle {
            id: summaryButton
            objectName: "summaryButton"
            text: importer.summaryButtonTitle
            onClicked: importer.finishSummary()
        }
    }
}
