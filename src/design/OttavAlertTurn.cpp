/*
 * Tracks one alert's place in its window's OttavAlertQueue. Setting wanted or shown runs follow(),
 * which joins the queue when the alert becomes wanted and leaves it only once it is neither wanted
 * nor shown, so a closing alert keeps its place until it is off screen. granted is worked out
 * again after each change and each time the queue's first changes.
 */
#include "design/OttavAlertTurn.h"

#include "design/OttavAlertQueue.h"
#include "design/OttavWindowOverlay.h"

#include <utility>

OttavAlertTurn::OttavAlertTurn(QObject *parent)
    : QObject(parent)
{
}

OttavAlertTurn::~OttavAlertTurn()
{
    if (m_queue)
        m_queue->leave(this);
}

void OttavAlertTurn::setWanted(bool wanted)
{
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    Q_EMIT wantedChanged();
    follow();
}

void OttavAlertTurn::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
    follow();
}

void OttavAlertTurn::follow()
{
    if (m_wanted && !m_queue) {
        // Looked up only while not already in line; when no queue is found, granted simply follows
        // wanted.
        m_queue = OttavAlertQueue::of(OttavWindowOverlay::enclosingWindow(this));
        if (m_queue) {
            connect(m_queue, &OttavAlertQueue::firstChanged, this, &OttavAlertTurn::updateGranted);
            m_queue->join(this);
        }
    } else if (!m_wanted && !m_shown && m_queue) {
        disconnect(m_queue, nullptr, this, nullptr);
        // m_queue is cleared first, then the old queue is told to leave, so follow() treats the
        // turn as out of line from here on.
        std::exchange(m_queue, nullptr)->leave(this);
    }
    updateGranted();
}

void OttavAlertTurn::updateGranted()
{
    // Outside a window there is no other alert to wait for.
    const bool granted = m_queue ? m_queue->isFirst(this) : m_wanted;
    if (granted == m_granted)
        return;
    m_granted = granted;
    Q_EMIT grantedChanged();
}
