#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

class StoreKeeper;

// What the stores could not read or save, for the window to say: each file
// set aside, each change made to what was read (a repeated id given its
// own) and each file whose save failed is told once (a failure again
// after it was saved is told again), and a quit that would lose unsaved
// changes is asked about first. Reads StoreKeeper; main thread.
class StoreNotices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the one notice model over its store keeper.")

    /// The notices not yet put away, as one message; empty when there are none.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    /// The alert's title for them.
    Q_PROPERTY(QString title READ title NOTIFY messageChanged)
    /// Whether some changes are not saved yet.
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY unsavedChanged)
    /// What a quit now would lose, in a sentence.
    Q_PROPERTY(QString unsavedMessage READ unsavedMessage NOTIFY unsavedChanged)

public:
    explicit StoreNotices(StoreKeeper *keeper, QObject *parent = nullptr);

    QString message() const { return m_pending.join(u"\n\n"); }
    QString title() const;
    bool hasUnsavedChanges() const;
    QString unsavedMessage() const;

    // Puts the shown notices away.
    Q_INVOKABLE void dismiss();
    // Writes the unsaved files again; true when nothing is left unsaved.
    Q_INVOKABLE bool saveBeforeQuit();

Q_SIGNALS:
    void messageChanged();
    void unsavedChanged();

private:
    void takeNewNotices();

    QPointer<StoreKeeper> m_keeper;
    QStringList m_pending;
    int m_pendingSetAside = 0;
    // Data that was read and taken with a change (repeated ids).
    int m_pendingChanged = 0;
    int m_pendingUnsaved = 0;
    // How many of the keeper's set-aside files have been told.
    qsizetype m_toldSetAside = 0;
};
