import QtQuick
import QtQuick.Layouts
import Ottavel

// The rows that tell what is stored of one credential, without showing it:
// loading, stored (Replace, Remove), generated, marked for removal (Keep),
// or unreadable (Try Again). Nothing shows while a new value is typed over
// nothing stored.
ColumnLayout {
    id: rows

    required property EditedSecret secret
    property string storedText
    property string generatedText
    property string removedText
    property string loadingText
    property string unreadableText
    property string keepTitle
    // Rows shown between the status and the buttons (what is known of the
    // value, say).
    default property alias details: detailsColumn.data
    signal retry()

    readonly property int mode: secret.mode

    Layout.fillWidth: true
    spacing: 8

    HostFormCaption {
        visible: rows.mode === EditedSecret.Loading
        text: rows.loadingText
    }
    HostFormCaption {
        visible: rows.mode === EditedSecret.Stored || rows.mode === EditedSecret.Generated
                 || rows.mode === EditedSecret.Removed
        text: rows.mode === EditedSecret.Removed ? rows.removedText
              : rows.mode === EditedSecret.Generated ? rows.generatedText : rows.storedText
    }
    HostFormWarning {
        visible: rows.mode === EditedSecret.Unreadable
        text: rows.unreadableText + " " + rows.secret.unreadableReason + " "
              + qsTr("Saving leaves it unchanged.")
    }

    ColumnLayout {
        id: detailsColumn
        Layout.fillWidth: true
        spacing: 6
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        HostFormButton {
            objectName: "replaceSecretButton"
            visible: rows.mode === EditedSecret.Stored || rows.mode === EditedSecret.Generated
            text: qsTr("Replace")
            tone: OttavCapsuleButtonStyle.Neutral
            onClicked: rows.secret.replace()
        }
        HostFormButton {
            objectName: "removeSecretButton"
            visible: rows.mode === EditedSecret.Stored || rows.mode === EditedSecret.Generated
            text: qsTr("Remove")
            tone: OttavCapsuleButtonStyle.Destructive
            onClicked: rows.secret.remove()
        }
        HostFormButton {
            objectName: "keepSecretButton"
            visible: rows.secret.hasStoredValue
                     && (rows.mode === EditedSecret.Input || rows.mode === EditedSecret.Removed)
            text: rows.keepTitle
            tone: OttavCapsuleButtonStyle.Neutral
            onClicked: rows.secret.keepStored()
        }
        HostFormButton {
            objectName: "retrySecretButton"
            visible: rows.mode === EditedSecret.Unreadable
            text: qsTr("Try Again")
            tone: OttavCapsuleButtonStyle.Neutral
            onClicked: rows.retry()
        }
    }
}
