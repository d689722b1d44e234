#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

// The places of the window that hold what the person typed or changed and
// has not saved (a file's text, a form): each says so while it does. A
// window that is asked to close asks them first, one at a time, the one
// that began to hold changes last first; the person's Discard there lets
// the close go on, and their Cancel forgets it.
//
// A place is a QML object with a function askBeforeQuit(), which asks the
// person and then either releases the place (its changes were dropped) or
// calls quitDeclined().
class UnsavedWork : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit UnsavedWork(QObject *parent = nullptr);

    // The place holds unsaved changes from now on, or no longer; one that
    // is destroyed holds none.
    Q_INVOKABLE void hold(QObject *place);
    Q_INVOKABLE void release(QObject *place);
    // Whether the window may close now. False while a place holds changes:
    // that place has then been asked.
    Q_INVOKABLE bool allowsQuit();
    // The person kept the changes the quit asked about: the quit is over.
    Q_INVOKABLE void quitDeclined();

Q_SIGNALS:
    // A place asked on a quit has dropped its changes: the window may try
    // to close again (the next place is asked then, if any).
    void quitMayGoOn();

private:
    QList<QPointer<QObject>> m_places;
    bool m_isQuitAsked = false;
};
