/*
 * Keeps a list of places with unsaved changes, the newest last, each dropped on release or on
 * destruction. allowsQuit asks the last one and marks a quit as pending. A release then, or
 * quitDeclined, ends it, and a release also emits quitMayGoOn on a later turn of the event loop.
 */
#include "design/UnsavedWork.h"

#include <QMetaObject>

UnsavedWork::UnsavedWork(QObject *parent)
    : QObject(parent)
{
}

void UnsavedWork::hold(QObject *place)
{
    if (!place || m_places.contains(place))
        return;
    m_places.append(place);
    connect(place, &QObject::destroyed, this, [this, place] { release(place); });
}

void UnsavedWork::release(QObject *place)
{
    // Also drops entries whose object is gone; nothing removed means the place was not held, and
    // nothing is emitted.
    const qsizetype removed = m_places.removeIf([place](const QPointer<QObject> &held) {
        return held.isNull() || held.data() == place;
    });
    if (removed == 0)
        return;
    if (place)
        disconnect(place, &QObject::destroyed, this, nullptr);
    if (!m_isQuitAsked)
        return;
    m_isQuitAsked = false;
    // Once the close that asked has returned, and the place has gone.
    QMetaObject::invokeMethod(this, &UnsavedWork::quitMayGoOn, Qt::QueuedConnection);
}

bool UnsavedWork::allowsQuit()
{
    m_places.removeIf([](const QPointer<QObject> &held) { return held.isNull(); });
    if (m_places.isEmpty())
        return true;
    m_isQuitAsked = true;
    // Only the newest place is asked; the others wait for the next allowsQuit.
    QMetaObject::invokeMethod(m_places.last().data(), "askBeforeQuit");
    return false;
}

void UnsavedWork::quitDeclined()
{
    m_isQuitAsked = false;
}
