#pragma once

#include "platform/InstanceChannel.h"
#include "platform/InstanceLock.h"

#include <QString>

class QQmlApplicationEngine;

// One running app per data folder, as desktop apps are: two apps on one
// folder would each write their own copy of every store over the other's.
// The first start holds the folder's lock and listens for later starts; a
// later start asks it to bring its window to the front, says so on stderr
// and ends. A lock left by a killed app is taken over. Where no lock can be
// made (a read-only folder), the app runs without one and says so on stderr.
class RunningInstance
{
public:
    explicit RunningInstance(const QString &dataFolder);

    // Another running app holds the folder.
    bool isSecondStart() const;
    // For a second start: asks the running app to show its window and says
    // on stderr what became of it; the exit code to end with.
    int handOver() const;
    // Brings the engine's window to the front whenever a later start asks.
    void showWindowOnRequest(QQmlApplicationEngine &engine);

private:
    QString m_dataFolder;
    InstanceLock m_lock;
    InstanceChannel m_channel;
};
