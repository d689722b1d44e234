#pragma once

#include "tunnels/TunnelProfile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

// The saved tunnel profiles and their file "tunnels.json". Loads the file
// once when made; afterwards the list here is the truth and the file is
// written whole after every change. Main thread only.
//
// A file that exists but cannot be read is moved aside before anything is
// written over it; while it cannot be moved, saves refuse. A failed save
// keeps the change in memory and says so through its result, so a screen
// can tell the person; StoreKeeper writes it once it can.
class StoreKeeper;

class TunnelStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app creates the one tunnel store and hands it to its screens.")

public:
    // The file "tunnels.json" in the app's data folder.
    explicit TunnelStore(QObject *parent = nullptr);
    explicit TunnelStore(const QString &filePath, QObject *parent = nullptr);

    static QString defaultFilePath();

    // Every profile, in profile order.
    QList<TunnelProfile> profiles() const { return m_profiles; }
    QString filePath() const { return m_filePath; }
    // The host's profiles, in profile order.
    QList<TunnelProfile> profiles(const QUuid &hostID) const;

    // Inserts the profile (normalised, stamped as modified now) or replaces
    // the one with the same id, re-sorts and saves. False when the file
    // could not be written; the change stays in memory.
    bool upsert(const TunnelProfile &profile);
    // Remove the profiles with this id, or of this host, keeping the order
    // of the rest, then save (also when nothing was removed). False when
    // the file could not be written.
    bool removeProfile(const QUuid &id);
    bool removeProfiles(const QUuid &hostID);
    // Writes the list whole; false when that failed (the old file stays).
    bool save();
    // Why the last save failed, in a sentence for an alert; the caller
    // tells it, so it is not told again.
    QString saveFailureReason() const;

Q_SIGNALS:
    void profilesChanged();

private:
    void load();
    bool removeIf(const std::function<bool(const TunnelProfile &)> &unwanted);

    StoreKeeper *m_keeper;
    QString m_filePath;
    QList<TunnelProfile> m_profiles;
};
