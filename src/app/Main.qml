import QtQuick
import QtQuick.Controls
import Ottavel

ApplicationWindow {
    id: window
    width: 1024
    height: 720
    visible: true
    title: qsTr("Ottavel")

    Label {
        anchors.centerIn: parent
        text: qsTr("Ottavel")
        font.pixelSize: 28
    }
}
