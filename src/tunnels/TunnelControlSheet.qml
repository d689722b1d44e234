import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ottavel

// The "Tunnels" sheet of one saved host: the host, its saved profiles, the
// ad hoc forward form, other hosts' active tunnels, the host's tunnels with
// their state, Stop All, and the host-key question of a starting tunnel.
// Tunnels live in the shared tunnel model: closing the sheet stops nothing.
Page {
    id: sheet

    required property var host
    // The saved jump host the host's sessions go through; empty for none.
    property string jumpHostName
    required property LocalTunnelModel model
    required property TunnelStore tunnelStore
    readonly property TunnelControlSheetModel sheetModel: controls
    // The sheet is done.
    signal finished()

    title: qsTr("Tunnels")
    background: Rectangle {
        color: OttavThemePaletteKey.background
    }

    TunnelControlSheetModel {
        id: controls
        host: sheet.host
        tunnelModel: sheet.model
        tunnelStore: sheet.tunnelStore
    }
    Component.onCompleted: controls.loadForm()
    // A question nobody can answer any more must not keep a start waiting.
    Component.onDestruction: {
        if (hostKeyAlert.visible)
            sheet.model.answerHostKeyQuestion(hostKeyAlert.shownId, false)
    }

    // Opens the profile editor: for the saved profile with this id, or for
    // a new one starting from the ad hoc form.
    function openEditor(profileId) {
        editorSheet.profileId = profileId
        editorSheet.initialConfiguration = profileId === "" ? controls.configurationForNewProfile() : ({})
        editorSheet.present()
    }

    header: OttavSheetToolBar {
        title: sheet.title
        trailing: OttavToolButton {
            objectName: "doneButton"
            text: qsTr("Done")
            font.weight: Font.DemiBold
            onClicked: sheet.finished()
        }
    }

    OttavThemedScrollContent {
        id: scroll
        anchors.fill: parent
        implicitWidth: 360
        contentWidth: availableWidth

        ColumnLayout {
            x: 16
            width: scroll.availableWidth - 32
            spacing: 18

            Item {
                implicitHeight: 2
            }

            HostFormSection {
                header: qsTr("SSH Host")
                // Sessions go through the jump host; tunnels connect to the
                // host itself.
                footer: sheet.jumpHostName === ""
                    ? ""
                    : qsTr("Tunnels connect straight to this host, not through its jump host \u201C%1\u201D.")
                          .arg(OttavVisibleText.isolated(sheet.jumpHostName))

                HostFormValueRow {
                    objectName: "connectionRow"
                    title: qsTr("Connection")
                    value: controls.hostName
                }
                HostFormValueRow {
                    objectName: "sshRow"
                    title: qsTr("SSH")
                    value: controls.sshText
                }
            }

            HostFormSection {
                header: qsTr("Saved Tunnels")
                footer: qsTr("Profiles store reusable endpoint metadata only. SSH credentials stay in the system keyring for this host. Multiple profiles can run at once as long as their local bind ports differ.")

                Repeater {
                    // Rows stay while their values change (a tunnel that
                    // starts or stops), so that a row's open menu stays.
                    model: controls.profileIds
                    OttavSwipeRow {
                        id: entry
                        required property int index
                        readonly property var modelData: controls.profileRows[index] ?? ({})
                        objectName: "profileEntry"
                        Layout.fillWidth: true
                        faceColor: OttavThemePaletteKey.surface
                        Accessible.name: modelData.displayName
                        Keys.onMenuPressed: profileRow.showMenu()
                        Keys.onDeletePressed: controls.deleteProfile(modelData.profileId)

                        SavedTunnelProfileRow {
                            width: parent.width
                            id: profileRow
                            profileId: entry.modelData.profileId
                            displayName: entry.modelData.displayName
                            addressText: entry.modelData.addressText
                            pendingAddressText: entry.modelData.pendingAddressText
                            badgeText: entry.modelData.badgeText
                            badgeSymbol: entry.modelData.badgeSymbol
                            badgeTone: entry.modelData.badgeTone
                            autoStart: entry.modelData.autoStart
                            conflictMessage: entry.modelData.conflictMessage
                            canStart: entry.modelData.canStart
                            isListening: entry.modelData.isListening
                            onStartRequested: controls.startProfile(profileId)
                            onEditRequested: sheet.openEditor(profileId)
                            onDeleteRequested: controls.deleteProfile(profileId)
                        }

                        // Swiping reveals the buttons; nothing is deleted by
                        // the swipe itself.
                        trailing: Row {
                            height: parent.height
                            HostSwipeAction {
                                objectName: "swipeEditProfile"
                                text: qsTr("Edit")
                                tint: "#0A84FF"
                                onTriggered: {
                                    entry.close()
                                    sheet.openEditor(entry.modelData.profileId)
                                }
                            }
                            HostSwipeAction {
                                objectName: "swipeDeleteProfile"
                                text: qsTr("Delete")
                                tint: OttavThemePaletteKey.red
                                onTriggered: controls.deleteProfile(entry.modelData.profileId)
                            }
                        }

                        onMenuRequested: profileRow.showMenu()
                    }
                }
                TunnelSymbolLabel {
                    objectName: "noProfilesLabel"
                    visible: controls.profileRows.length === 0
                    Layout.fillWidth: true
                    symbol: "tray"
                    text: qsTr("No saved tunnel profiles yet.")
                    tone: "secondary"
                }
                HostFormButton {
                    objectName: "newProfileButton"
                    text: "+ " + (controls.profileRows.length > 0 ? qsTr("New Tunnel Profile")
                                                                  : qsTr("Create Tunnel Profile"))
                    onClicked: sheet.openEditor("")
                }
            }

            HostFormSection {
                header: qsTr("Ad Hoc Local Forward")

                HostFormTextField {
                    objectName: "localBindHostField"
                    placeholderText: qsTr("Local bind host")
                    text: controls.localBindHost
                    onTextEdited: controls.localBindHost = text
                }
                HostFormTextField {
                    objectName: "localPortField"
                    placeholderText: qsTr("Local port")
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: controls.localPortText
                    onTextEdited: controls.localPortText = text
                }
                HostFormTextField {
                    objectName: "remoteHostField"
                    placeholderText: qsTr("Remote host from SSH server")
                    text: controls.remoteHost
                    onTextEdited: controls.remoteHost = text
                }
                HostFormTextField {
                    objectName: "remotePortField"
                    placeholderText: qsTr("Remote port")
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: controls.remotePortText
                    onTextEdited: controls.remotePortText = text
                }
                TunnelSymbolLabel {
                    objectName: "formMessage"
                    visible: controls.formMessage !== ""
                    Layout.fillWidth: true
                    symbol: "exclamationmark.triangle"
                    text: controls.formMessage
                }
                HostFormCaption {
                    text: qsTr("Traffic to the local address is carried through this SSH host to the remote target. Use 127.0.0.1 for services listening on the SSH server itself.")
                }
                HostFormButton {
                    objectName: "saveCurrentButton"
                    text: "\u2913 " + qsTr("Save Current as Profile")
                    enabled: controls.hasValidForm
                    onClicked: sheet.openEditor("")
                }
            }

            HostFormSection {
                objectName: "otherActiveTunnels"
                visible: otherTunnels.count > 0
                header: qsTr("Other Active Tunnels")

                TunnelStatusListModel {
                    id: otherTunnels
                    tunnelModel: sheet.model
                    hostId: controls.hostId
                    scope: TunnelStatusListModel.OtherActiveTunnels
                }
                Repeater {
                    model: otherTunnels
                    ColumnLayout {
                        required property string displayName
                        required property string hostName
                        required property string configurationText
                        Layout.fillWidth: true
                        spacing: 3

                        Label {
                            Layout.fillWidth: true
                            text: OttavVisibleText.isolated(parent.displayName) + qsTr(" on ")
                                  + OttavVisibleText.isolated(parent.hostName)
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: OttavThemePaletteKey.text
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        Label {
                            Layout.fillWidth: true
                            text: parent.configurationText
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: OttavThemePaletteKey.secondaryText
                            font.pixelSize: 12
                            font.family: "monospace"
                        }
                    }
                }
            }

            HostFormSection {
                header: qsTr("Status")

                TunnelSymbolLabel {
                    objectName: "startErrorMessage"
                    visible: sheet.model.startErrorMessage !== ""
                    Layout.fillWidth: true
                    symbol: "exclamationmark.triangle"
                    text: sheet.model.startErrorMessage
                }
                TunnelStatusList {
                    hostId: controls.hostId
                    model: sheet.model
                    profileNames: controls.profileNames
                }
            }

            HostFormSection {
                HostFormButton {
                    objectName: "startAdHocButton"
                    text: "\u25B6 " + qsTr("Start Ad Hoc Tunnel")
                    enabled: controls.canStartAdHoc
                    onClicked: controls.startAdHocTunnel()
                }
                HostFormButton {
                    objectName: "stopAllButton"
                    visible: controls.hasTunnels
                    tone: OttavCapsuleButtonStyle.Destructive
                    text: "\u25A0 " + qsTr("Stop All Tunnels for This Host")
                    onClicked: controls.stopAllTunnelsForHost()
                }
            }

            Item {
                implicitHeight: 12
            }
        }
    }

    // The profile editor in a sheet of its own, in the same frame as the
    // Tunnels sheet so that it covers it whole (in a narrower one the end of
    // "Done" showed beside "Save"); each opening gets a fresh editor, so one
    // filled for another profile never saves under this id.
    OttavSheet {
        id: editorSheet
        objectName: "profileEditorSheet"

        property string profileId
        property var initialConfiguration: ({})

        content: Component {
            TunnelProfileEditor {
                tunnelStore: sheet.tunnelStore
                host: sheet.host
                existingProfileId: editorSheet.profileId
                initialConfiguration: editorSheet.initialConfiguration
                onFinished: editorSheet.close()
            }
        }
    }

    OttavAlert {
        id: hostKeyAlert
        objectName: "hostKeyAlert"

        // The question this alert shows: an answer goes to it alone, never
        // to a newer one that replaced it unseen.
        property int shownId: 0
        property string shownMessage
        property string shownFingerprint

        function showCurrent() {
            shownId = sheet.model.hostKeyQuestionId
            shownMessage = sheet.model.hostKeyAlertMessage
            shownFingerprint = sheet.model.pendingFingerprint
        }

        title: qsTr("Unknown Host Key")
        message: shownMessage
        monospacedParts: [shownFingerprint]
        wanted: sheet.model.hasHostKeyQuestion && sheet.visible
        onAboutToShow: showCurrent()
        // Closed by Escape while still asked: rejected.
        onClosed: if (wanted) sheet.model.answerHostKeyQuestion(shownId, false)
        defaultItem: rejectHostKeyButton

        Connections {
            target: sheet.model
            function onHostKeyQuestionChanged() {
                if (hostKeyAlert.visible && sheet.model.hasHostKeyQuestion)
                    hostKeyAlert.showCurrent()
            }
        }

        OttavCapsuleButtonStyle {
            objectName: "trustHostKeyButton"
            text: qsTr("Trust & Start")
            tone: OttavCapsuleButtonStyle.Neutral
            // Reached with Tab only: a click never takes the keyboard from
            // the default, so Return trusts a key only once Tab has shown
            // the ring here.
            focusPolicy: Qt.TabFocus
            onClicked: sheet.model.answerHostKeyQuestion(hostKeyAlert.shownId, true)
        }
        OttavCapsuleButtonStyle {
            id: rejectHostKeyButton
            objectName: "rejectHostKeyButton"
            text: qsTr("Cancel")
            // Drawn as the default: it is the one Return presses.
            tone: OttavCapsuleButtonStyle.Primary
            onClicked: sheet.model.answerHostKeyQuestion(hostKeyAlert.shownId, false)
        }
    }

    OttavAlert {
        objectName: "saveErrorAlert"
        title: qsTr("Couldn't Save Tunnel Profile")
        message: controls.saveErrorMessage
        wanted: controls.saveErrorMessage !== ""
        onClosed: controls.dismissSaveError()
        defaultItem: saveErrorOK

        OttavCapsuleButtonStyle {
            id: saveErrorOK
            text: qsTr("OK")
            onClicked: controls.dismissSaveError()
        }
    }
}
