import QtQuick
import QtQuick.Layouts
import Ottavel

// A full-width action button of a form, in the capsule style.
OttavCapsuleButtonStyle {
    Layout.fillWidth: true
    size: OttavCapsuleButtonStyle.Regular
    tone: OttavCapsuleButtonStyle.Secondary
}
