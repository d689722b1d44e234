import QtQuick
import Ottavel

// Picks the ".pub" file that "Save Public Key…" writes a public-key line to;
// it opens in the home folder, and a name without a suffix gets ".pub".
OttavFileDialog {
    fileMode: OttavFileDialogModel.SaveFile
    title: qsTr("Save Public Key")
    nameFilters: [qsTr("Public keys (*.pub)"), qsTr("All files (*)")]
    defaultSuffix: "pub"
}
