#pragma once

#include "records/Host.h"
#include "ssh/LocalPortForwardConfiguration.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

#include "tunnels/LocalTunnelModel.h"
#include "tunnels/TunnelEndpointForm.h"
#include "tunnels/TunnelStore.h"
struct TunnelProfile;

// The tunnels sheet of one saved host: its saved profiles as rows, the ad
// hoc forward form with its checks, and the actions that start, stop and
// delete. Tunnels live in the shared tunnel model and profiles in the
// tunnel store; the sheet keeps only the form, so closing it changes
// nothing that runs. The form's endpoint fields come from TunnelEndpointForm.
class TunnelControlSheetModel : public TunnelEndpointForm
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(LocalTunnelModel *tunnelModel READ tunnelModel WRITE setTunnelModel NOTIFY dependenciesChanged)
    Q_PROPERTY(TunnelStore *tunnelStore READ tunnelStore WRITE setTunnelStore NOTIFY dependenciesChanged)
    /// The host whose tunnels the sheet manages (a `host` value).
    Q_PROPERTY(QVariant host READ hostValue WRITE setHost NOTIFY dependenciesChanged)
    Q_PROPERTY(QString hostId READ hostId NOTIFY dependenciesChanged)
    Q_PROPERTY(QString hostName READ hostName NOTIFY dependenciesChanged)
    /// "user@hostname:port" as stored.
    Q_PROPERTY(QString sshText READ sshText NOTIFY dependenciesChanged)

    /// The form's warning: its first failing check, else the conflict with
    /// another tunnel; empty when there is neither.
    Q_PROPERTY(QString formMessage READ formMessage NOTIFY stateChanged)
    /// Whether the form describes a forward ("Save Current as Profile").
    Q_PROPERTY(bool hasValidForm READ hasValidForm NOTIFY stateChanged)
    Q_PROPERTY(bool canStartAdHoc READ canStartAdHoc NOTIFY stateChanged)

    /// One entry per saved profile of the host, in profile order: profileId,
    /// displayName, addressText (the endpoints its running tunnel was started
    /// with, else the saved ones), pendingAddressText (the saved endpoints
    /// while the running tunnel has others, else empty),
    /// badgeText/badgeSymbol/badgeTone (empty without a badge), autoStart,
    /// conflictMessage, canStart, isListening.
    Q_PROPERTY(QVariantList profileRows READ profileRows NOTIFY stateChanged)
    /// The profileId of each of profileRows, in the same order: it changes
    /// only when profiles come, go or move, so that a list made from it
    /// keeps its rows (and a row's open menu) while their values change.
    Q_PROPERTY(QStringList profileIds READ profileIds NOTIFY stateChanged)
    /// Profile id text to display name, for the status cards.
    Q_PROPERTY(QVariantMap profileNames READ profileNames NOTIFY stateChanged)
    /// Whether the host has any tunnel, in any state ("Stop All").
    Q_PROPERTY(bool hasTunnels READ hasTunnels NOTIFY stateChanged)
    /// Why the tunnel file could not be written after a deletion; empty
    /// while there is nothing to say.
    Q_PROPERTY(QString saveErrorMessage READ saveErrorMessage NOTIFY saveErrorMessageChanged)

public:
    explicit TunnelControlSheetModel(QObject *parent = nullptr);

    LocalTunnelModel *tunnelModel() const { return m_tunnelModel; }
    void setTunnelModel(LocalTunnelModel *model);
    TunnelStore *tunnelStore() const { return m_tunnelStore; }
    void setTunnelStore(TunnelStore *store);
    QVariant hostValue() const { return QVariant::fromValue(m_host); }
    void setHost(const QVariant &host);
    const Host &host() const { return m_host; }
    QString hostId() const;
    QString hostName() const { return m_host.name; }
    QString sshText() const;

    // The form's first failing check: bind host, remote host, local port,
    // remote port.
    std::optional<QString> validationMessage() const;
    QString formMessage() const { return m_formMessage; }
    bool hasValidForm() const { return m_hasValidForm; }
    bool canStartAdHoc() const { return m_canStartAdHoc; }
    QVariantList profileRows() const { return m_profileRows; }
    QStringList profileIds() const { return m_profileIds; }
    QVariantMap profileNames() const { return m_profileNames; }
    bool hasTunnels() const { return m_hasTunnels; }
    QString saveErrorMessage() const { return m_saveErrorMessage; }

    // When the sheet comes on screen: the form takes the endpoints of the
    // host's first tunnel, if it has one.
    Q_INVOKABLE void loadForm();
    // The form's forward for a new profile: {localBindHost, localPort,
    // remoteHost, remotePort}, or an empty map while the form is invalid.
    Q_INVOKABLE QVariantMap configurationForNewProfile() const;
    Q_INVOKABLE void startAdHocTunnel();
    // Copies the profile's endpoints into the form, then starts (or
    // restarts) its tunnel.
    Q_INVOKABLE void startProfile(const QString &profileId);
    // Deletes the profile without asking; its running tunnel keeps running.
    Q_INVOKABLE void deleteProfile(const QString &profileId);
    Q_INVOKABLE void stopAllTunnelsForHost();
    Q_INVOKABLE void dismissSaveError();

Q_SIGNALS:
    void dependenciesChanged();
    void stateChanged();
    void saveErrorMessageChanged();

private:
    void refresh();
    QVariantMap profileRow(const TunnelProfile &profile) const;
    std::optional<TunnelProfile> savedProfile(const QString &profileId) const;

    QPointer<LocalTunnelModel> m_tunnelModel;
    QPointer<TunnelStore> m_tunnelStore;
    Host m_host;
    // Derived state, published only when it changed, so that the rows of
    // the sheet are not rebuilt by the byte counts of a running tunnel.
    QString m_formMessage;
    bool m_hasValidForm = false;
    bool m_canStartAdHoc = false;
    bool m_hasTunnels = false;
    QVariantList m_profileRows;
    QStringList m_profileIds;
    QVariantMap m_profileNames;
    QString m_saveErrorMessage;
};
