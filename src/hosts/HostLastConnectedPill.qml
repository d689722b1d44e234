import QtQuick
import Ottavel

// How long ago a host was last connected, in a metadata pill with a clock.
HostMetadataPill {
    symbol: "\u25F7"
}
