import QtQuick
import Ottavel

// The metadata line of a host's row: last connected, group, the first tags
// and a count of the others, running on to a second line where the row is
// narrow. Read out as one element naming every tag.
Flow {
    id: labels

    // HostListModel's "metadata" role.
    required property var metadata
    // The last-connected pill's text, kept current by the list.
    property string lastConnectedText

    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: metadata.accessibilityLabel

    HostLastConnectedPill {
        maximumWidth: labels.width
        visible: labels.metadata.hasLastConnectedAt
        text: labels.lastConnectedText
    }
    HostMetadataPill {
        maximumWidth: labels.width
        visible: labels.metadata.group !== ""
        symbol: "\u25A4"
        text: OttavVisibleText.visible(labels.metadata.group)
    }
    Repeater {
        model: labels.metadata.shownTags
        HostMetadataPill {
            required property string modelData
            maximumWidth: labels.width
            text: "#" + OttavVisibleText.visible(modelData)
        }
    }
    HostMetadataPill {
        visible: labels.metadata.hiddenTagCount > 0
        text: "+" + labels.metadata.hiddenTagCount
    }
}
