#pragma once

#include "records/Host.h"
#include "tunnels/TunnelEndpointForm.h"
#include "tunnels/TunnelProfile.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

#include "tunnels/TunnelStore.h"

// The tunnel profile editor: a new profile for the host (from the tunnels
// sheet's ad hoc forward, when that was valid) or a saved one. Checks as
// the person types; save() stores through the tunnel store and reports
// `saved`. A file that could not be written keeps the editor open with the
// reason, so the person knows the profile lives only until the app quits.
// The endpoint fields come from TunnelEndpointForm. A suggested name follows
// the remote host and port until the person edits the name.
class TunnelProfileEditorModel : public TunnelEndpointForm
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(TunnelStore *tunnelStore READ tunnelStore WRITE setTunnelStore NOTIFY formChanged)
    /// The profile's host (a `host` value).
    Q_PROPERTY(QVariant host READ hostValue WRITE setHost NOTIFY formChanged)
    /// The saved profile to edit, by id text; empty for a new profile.
    Q_PROPERTY(QString existingProfileId READ existingProfileId WRITE setExistingProfileId NOTIFY formChanged)
    /// A new profile's starting point: {localBindHost, localPort, remoteHost,
    /// remotePort}, or an empty map.
    Q_PROPERTY(QVariantMap initialConfiguration READ initialConfiguration WRITE setInitialConfiguration NOTIFY formChanged)
    /// "New Tunnel" or "Edit Tunnel".
    Q_PROPERTY(QString title READ title NOTIFY formChanged)
    Q_PROPERTY(QString hostName READ hostName NOTIFY formChanged)

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
    Q_PROPERTY(bool autoStart READ autoStart WRITE setAutoStart NOTIFY formChanged)
    /// The first failing check; empty when the form can be saved.
    Q_PROPERTY(QString validationMessage READ validationMessageText NOTIFY formChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY formChanged)
    /// Why the last save could not write the file; empty otherwise.
    Q_PROPERTY(QString saveErrorMessage READ saveErrorMessage NOTIFY saveErrorMessageChanged)

public:
    explicit TunnelProfileEditorModel(QObject *parent = nullptr);

    TunnelStore *tunnelStore() const { return m_tunnelStore; }
    void setTunnelStore(TunnelStore *store);
    QVariant hostValue() const { return QVariant::fromValue(m_host); }
    void setHost(const QVariant &host);
    QString existingProfileId() const;
    void setExistingProfileId(const QString &profileId);
    QVariantMap initialConfiguration() const { return m_initialConfiguration; }
    void setInitialConfiguration(const QVariantMap &configuration);
    QString title() const;
    QString hostName() const { return m_host.name; }

    QString name() const { return m_name; }
    void setName(const QString &text);
    bool autoStart() const { return m_autoStart; }
    void setAutoStart(bool on);

    // Name, bind host, local port, remote host, remote port, in this order.
    std::optional<QString> validationMessage() const;
    QString validationMessageText() const { return validationMessage().value_or(QString()); }
    bool canSave() const { return !validationMessage(); }
    QString saveErrorMessage() const { return m_saveErrorMessage; }

    // The remote host ("127.0.0.1" reads "localhost"), ":" and the port.
    static QString suggestedName(const QString &remoteHost, qint64 remotePort);

    // Fills the form from the saved profile, else from the starting point.
    Q_INVOKABLE void load();
    Q_INVOKABLE void save();
    Q_INVOKABLE void dismissSaveError();

Q_SIGNALS:
    void saveErrorMessageChanged();
    // The profile is stored; the editor can close.
    void saved();

private:
    // The saved profile's id, or the one a new profile gets: made once, so
    // that a save tried again after a failed one stores the same profile.
    QUuid profileID() const;
    // The profile as stored, once saved (a new one too, after a save that
    // could not write its file).
    std::optional<TunnelProfile> existingProfile() const;
    // Renames a profile whose name is still the suggestion after the
    // remote host or port changed; while either is unusable the name stays.
    void followEndpoints();

    QPointer<TunnelStore> m_tunnelStore;
    Host m_host;
    std::optional<QUuid> m_existingProfileID;
    const QUuid m_newProfileID;
    QVariantMap m_initialConfiguration;
    QString m_name;
    bool m_nameIsSuggested = false;
    bool m_autoStart = false;
    QString m_saveErrorMessage;
};
