/*
 * Scans terminal output for either of two OSC markers, removes the first one found and records
 * which it was; until then a tail that could begin a marker is kept in m_held and joined to the
 * next chunk. Once a marker has set m_startedNewShell, take() passes output through unchanged.
 */
#include "ssh/TmuxAttachReport.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// OSC 6473: a number that no terminal gives a meaning, so a marker that
// reached one would show nothing.
constexpr QByteArrayView newShellMarker("\x1b]6473;ottavel-shell=new\x07");
constexpr QByteArrayView runningShellMarker("\x1b]6473;ottavel-shell=attached\x07");
constexpr std::array markers{newShellMarker, runningShellMarker};

// How many bytes at the end of `output` could begin a marker.
qsizetype startOfMarkerAtEnd(QByteArrayView output)
{
    // One less than the longer marker: a whole marker would already have been found by indexOf.
    const qsizetype longest = std::max(newShellMarker.size(), runningShellMarker.size()) - 1;
    for (qsizetype length = std::min(output.size(), longest); length > 0; --length) {
        const QByteArrayView tail = output.last(length);
        if (std::ranges::any_of(markers, [tail](QByteArrayView marker) { return marker.startsWith(tail); }))
            return length;
    }
    return 0;
}

} // namespace

QString TmuxAttachReport::printing(bool newShell)
{
    return newShell ? uR"(printf '\033]6473;ottavel-shell=new\007')"_s
                    : uR"(printf '\033]6473;ottavel-shell=attached\007')"_s;
}

QByteArray TmuxAttachReport::take(QByteArrayView output)
{
    if (m_startedNewShell)
        return output.toByteArray();
    QByteArray read = std::exchange(m_held, {});
    read.append(output);
    for (const QByteArrayView marker : markers) {
        const qsizetype at = read.indexOf(marker);
        if (at < 0)
            continue;
        m_startedNewShell = marker == newShellMarker;
        return read.remove(at, marker.size());
    }
    // Example: a chunk ending in ESC ] 6 holds those three bytes back.
    const qsizetype held = startOfMarkerAtEnd(read);
    m_held = read.last(held);
    read.chop(held);
    return read;
}

QByteArray TmuxAttachReport::release()
{
    return std::exchange(m_held, {});
}
