import QtQuick
import QtQuick.Dialogs
import Ottavel

// Picks the ".pub" file that "Save Public Key…" writes a public-key line to.
FileDialog {
    fileMode: FileDialog.SaveFile
    title: qsTr("Save Public Key")
    nameFilters: [qsTr("Public keys (*.pub)"), qsTr("All files (*)")]
    defaultSuffix: "pub"
}
