#pragma once

#include "records/Host.h"
#include "ssh/HostKeyTrustDecision.h"
#include "ssh/LocalPortForwardConfiguration.h"
#include "ssh/LocalPortForwardEvent.h"
#include "ssh/SSHHostKeyPromptContext.h"
#include "tunnels/LocalTunnelSnapshot.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>

class LocalPortForwardTunnel;
template <typename T>
class QPromise;

// Runs the app's local port forwards: starts a forward for a saved host
// (from a saved profile or ad hoc), follows it through its engine's events,
// stops it, and publishes one snapshot per tunnel in the tunnel order. It
// refuses a start whose local address another tunnel holds, and it carries
// the one host-key question that a starting (or reconnecting) tunnel may put
// to the person.
//
// Main thread only. Owns every engine (LocalPortForwardTunnel, an actor with
// a thread of its own) by its tunnel's id; the engines' callbacks reach the
// model through a weak pointer, so once it is gone events are dropped and a
// host-key question is rejected. Destroying the model stops every engine.
// Tunnels are never saved: none runs after a launch until the person starts
// one.
class LocalTunnelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    /// Why the latest start was refused (an open host-key question, or a
    /// local address held by another tunnel); empty when none was.
    Q_PROPERTY(QString startErrorMessage READ startErrorMessage NOTIFY startErrorMessageChanged)
    /// Whether a host-key question waits for an answer; while it does, no
    /// tunnel can start.
    Q_PROPERTY(bool hasHostKeyQuestion READ hasHostKeyQuestion NOTIFY hostKeyQuestionChanged)
    /// The open question's id: an answer names the question it answers, so
    /// an alert never answers a newer question it has not shown.
    Q_PROPERTY(int hostKeyQuestionId READ hostKeyQuestionId NOTIFY hostKeyQuestionChanged)
    /// The presented key's fingerprint; empty without a question.
    Q_PROPERTY(QString pendingFingerprint READ pendingFingerprint NOTIFY hostKeyQuestionChanged)
    /// The alert's text, naming the host whose tunnel asked.
    Q_PROPERTY(QString hostKeyAlertMessage READ hostKeyAlertMessage NOTIFY hostKeyQuestionChanged)

public:
    explicit LocalTunnelModel(QObject *parent = nullptr);
    ~LocalTunnelModel() override;

    // Every tunnel, in the tunnel order.
    const QList<LocalTunnelSnapshot> &tunnels() const { return m_tunnels; }
    // The host's tunnels in any state, in the tunnel order.
    QList<LocalTunnelSnapshot> tunnels(const QUuid &hostID) const;
    // The first tunnel started from the profile.
    std::optional<LocalTunnelSnapshot> tunnel(const QUuid &profileID) const;

    // Whether start() with these arguments would start a tunnel now.
    bool canStart(const Host &host, const LocalPortForwardConfiguration &configuration,
                  const std::optional<QUuid> &profileID) const;
    // The warning for a form or a profile whose local address another
    // tunnel holds; none without a conflict.
    std::optional<QString> conflictMessage(const LocalPortForwardConfiguration &configuration, const Host &host,
                                           const std::optional<QUuid> &profileID) const;

    // Starts the tunnel, or restarts the one it replaces (the same profile;
    // ad hoc: the same host and configuration) under that tunnel's id. A
    // refused start sets startErrorMessage; a failed one leaves a failed
    // snapshot.
    QCoro::Task<> start(Host host, LocalPortForwardConfiguration configuration, std::optional<QUuid> profileID,
                        QString displayName);
    // Stops the tunnel (also one still connecting) and removes its snapshot;
    // rejects an open host-key question first.
    QCoro::Task<> stop(QUuid id);
    // Stops, one after another, the tunnels the host has at the moment of
    // the call.
    QCoro::Task<> stopAll(QUuid hostID);

    // Answers the open question, whichever it is; with none only clears it.
    void resolveHostKeyPrompt(HostKeyTrustDecision decision);
    // Answers the question with this id; a newer question is left alone.
    Q_INVOKABLE void answerHostKeyQuestion(int questionId, bool trust);

    // The engine's host-key question, on the main thread. A question still
    // open is rejected at once: only the newest waits.
    QFuture<HostKeyTrustDecision> requestTrust(const SSHHostKeyPromptContext &context, const QString &fingerprint);
    // One engine event for the tunnel.
    void handle(const LocalPortForwardEvent &event, const QUuid &tunnelID);

    QString startErrorMessage() const { return m_startErrorMessage; }
    bool hasHostKeyQuestion() const { return m_question != nullptr; }
    int hostKeyQuestionId() const;
    QString pendingFingerprint() const;
    QString hostKeyAlertMessage() const;

Q_SIGNALS:
    // Any snapshot was added, changed or removed.
    void tunnelsChanged();
    void startErrorMessageChanged();
    void hostKeyQuestionChanged();

private:
    struct Question;
    struct Handle
    {
        std::shared_ptr<LocalPortForwardTunnel> engine;
        // Tells this engine's events from those of an earlier engine of the
        // same tunnel.
        quint64 serial = 0;
    };

    std::optional<QUuid> existingTunnelID(const QUuid &hostID, const LocalPortForwardConfiguration &configuration,
                                          const std::optional<QUuid> &profileID) const;
    const LocalTunnelSnapshot *conflictingTunnel(const LocalPortForwardConfiguration &configuration,
                                                 const std::optional<QUuid> &excluded) const;
    const LocalTunnelSnapshot *snapshot(const QUuid &id) const;
    bool isBusy(const std::optional<QUuid> &id) const;
    // Stores the snapshot in place of the one with its id, or appends it.
    void upsert(LocalTunnelSnapshot snapshot);
    // Changes the snapshot with the id, if there is one, and publishes.
    void update(const QUuid &id, const std::function<void(LocalTunnelSnapshot &)> &change);
    void removeSnapshots(const QUuid &id);
    std::shared_ptr<LocalPortForwardTunnel> takeEngine(const QUuid &id);
    std::shared_ptr<LocalPortForwardTunnel> makeEngine(const Host &host,
                                                       const LocalPortForwardConfiguration &configuration,
                                                       const QUuid &id);
    void setStartErrorMessage(const QString &message);
    void sortTunnels();

    QList<LocalTunnelSnapshot> m_tunnels;
    QString m_startErrorMessage;
    std::unique_ptr<Question> m_question;
    int m_lastQuestionId = 0;
    std::map<QUuid, Handle> m_handles;
    quint64 m_lastSerial = 0;
};
