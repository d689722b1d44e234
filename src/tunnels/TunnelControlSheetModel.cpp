/*
 * Drives the tunnels sheet for one host by deriving published state from three inputs: the
 * inherited endpoint form, the shared LocalTunnelModel and the TunnelStore. Every dependency
 * setter and every relevant signal of those inputs ends in refresh. refresh rebuilds the form
 * message, the start flag and the profile rows, and emits stateChanged only when something
 * differs. Actions read the form through forward() or look a profile up by id among the current
 * host's profiles, then hand the work to the tunnel model or the store. Both dependencies are held
 * through QPointer and may be null, in which case the actions that need them do nothing.
 */
#include "tunnels/TunnelControlSheetModel.h"

#include "common/UuidText.h"
#include "tunnels/LocalTunnelModel.h"
#include "tunnels/TunnelPhaseLabel.h"
#include "tunnels/TunnelProfile.h"
#include "tunnels/TunnelStatusListModel.h"
#include "tunnels/TunnelStore.h"

using namespace Qt::StringLiterals;

TunnelControlSheetModel::TunnelControlSheetModel(QObject *parent)
    : TunnelEndpointForm(parent)
{
    // The form's warning and the start button follow every edit.
    connect(this, &TunnelEndpointForm::formChanged, this, &TunnelControlSheetModel::refresh);
}

void TunnelControlSheetModel::setTunnelModel(LocalTunnelModel *model)
{
    // Setting the same model again keeps the existing connections and skips a needless refresh.
    if (model == m_tunnelModel)
        return;
    // Drops every connection from the old model to this sheet, so its signals no longer reach
    // refresh.
    if (m_tunnelModel)
        disconnect(m_tunnelModel, nullptr, this, nullptr);
    m_tunnelModel = model;
    if (model) {
        connect(model, &LocalTunnelModel::tunnelsChanged, this, &TunnelControlSheetModel::refresh);
        connect(model, &LocalTunnelModel::hostKeyQuestionChanged, this, &TunnelControlSheetModel::refresh);
    }
    Q_EMIT dependenciesChanged();
    // The rows depend on the model's tunnels, so they are rebuilt at once for the new model, or
    // lose all tunnel state when it is null.
    refresh();
}

void TunnelControlSheetModel::setTunnelStore(TunnelStore *store)
{
    if (store == m_tunnelStore)
        return;
    if (m_tunnelStore)
        disconnect(m_tunnelStore, nullptr, this, nullptr);
    m_tunnelStore = store;
    // Only profile-list changes of the store matter here; they rebuild the rows like a tunnel
    // change does.
    if (store)
        connect(store, &TunnelStore::profilesChanged, this, &TunnelControlSheetModel::refresh);
    Q_EMIT dependenciesChanged();
    refresh();
}

void TunnelControlSheetModel::setHost(const QVariant &host)
{
    // There is no equality check, so every assignment republishes the host-derived properties and
    // refreshes; a QVariant holding no Host gives a default-constructed one.
    m_host = host.value<Host>();
    Q_EMIT dependenciesChanged();
    refresh();
}

QString TunnelControlSheetModel::hostId() const
{
    return UuidText::toString(m_host.id);
}

QString TunnelControlSheetModel::sshText() const
{
    return u"%1@%2:%3"_s.arg(m_host.username, m_host.hostname).arg(m_host.port);
}

std::optional<QString> TunnelControlSheetModel::validationMessage() const
{
    // Uses the same four checks as forward() in a different order, so this is empty exactly when
    // forward() has a value.
    return firstEndpointProblem({Field::localBindHost, Field::remoteHost, Field::localPort, Field::remotePort});
}

void TunnelControlSheetModel::loadForm()
{
    if (!m_tunnelModel)
        return;
    const QList<LocalTunnelSnapshot> tunnels = m_tunnelModel->tunnels(m_host.id);
    if (tunnels.isEmpty())
        return;
    // Only the host's first tunnel is used. fillEndpoints stays silent, and the single formChanged
    // then reaches refresh through the constructor's connection.
    fillEndpoints(tunnels.first().configuration);
    Q_EMIT formChanged();
}

QVariantMap TunnelControlSheetModel::configurationForNewProfile() const
{
    const std::optional<LocalPortForwardConfiguration> configuration = forward();
    return configuration ? forwardMap(*configuration) : QVariantMap();
}

void TunnelControlSheetModel::startAdHocTunnel()
{
    const std::optional<LocalPortForwardConfiguration> configuration = forward();
    // Passes no profile id and a fixed display name; nothing happens while the form is invalid or
    // no model is set.
    if (configuration && m_tunnelModel)
        m_tunnelModel->start(m_host, *configuration, std::nullopt, u"Ad Hoc Tunnel"_s);
}

void TunnelControlSheetModel::startProfile(const QString &profileId)
{
    // The lookup covers only the current host's profiles, so an id belonging to another host
    // starts nothing.
    const std::optional<TunnelProfile> profile = savedProfile(profileId);
    if (!profile || !m_tunnelModel)
        return;
    // The ad hoc form keeps what the person typed there.
    const LocalPortForwardConfiguration configuration = profile->configuration();
    m_tunnelModel->start(m_host, configuration, profile->id, profile->displayName());
}

void TunnelControlSheetModel::deleteProfile(const QString &profileId)
{
    const std::optional<QUuid> id = UuidText::parse(profileId);
    // removeProfile returning true means the deletion is done; only a failure reaches the lines
    // below, which publish the store's reason.
    if (!id || !m_tunnelStore || m_tunnelStore->removeProfile(*id))
        return;
    m_saveErrorMessage = m_tunnelStore->saveFailureReason();
    Q_EMIT saveErrorMessageChanged();
}

void TunnelControlSheetModel::stopAllTunnelsForHost()
{
    if (m_tunnelModel)
        m_tunnelModel->stopAll(m_host.id);
}

void TunnelControlSheetModel::dismissSaveError()
{
    // Emits only when there was a message, so dismissing twice reports once.
    if (m_saveErrorMessage.isEmpty())
        return;
    m_saveErrorMessage.clear();
    Q_EMIT saveErrorMessageChanged();
}

void TunnelControlSheetModel::refresh()
{
    const std::optional<LocalPortForwardConfiguration> configuration = forward();
    // Starts from the form's own check. When the form is valid, that message is empty and is
    // replaced by the conflict with other tunnels, if any.
    QString formMessage = validationMessage().value_or(QString());
    bool canStartAdHoc = false;
    if (configuration && m_tunnelModel) {
        formMessage = m_tunnelModel->conflictMessage(*configuration, m_host, std::nullopt).value_or(QString());
        canStartAdHoc = m_tunnelModel->canStart(m_host, *configuration, std::nullopt);
    }
    // Without a store the sheet shows no profiles.
    const QList<TunnelProfile> profiles = m_tunnelStore ? m_tunnelStore->profiles(m_host.id) : QList<TunnelProfile>();
    QVariantList rows;
    QStringList ids;
    QVariantMap names;
    for (const TunnelProfile &profile : profiles) {
        const QString id = UuidText::toString(profile.id);
        rows.append(profileRow(profile));
        ids.append(id);
        // A damaged file may hold two profiles with one id: the first name stays.
        names.insert(id, names.value(id, profile.displayName()));
    }
    // Counts this host's tunnels in every phase, not only the running ones.
    const bool hasTunnels = m_tunnelModel && !m_tunnelModel->tunnels(m_host.id).isEmpty();

    // m_profileIds is not compared: each row carries its profileId, so any change of ids also
    // changes rows.
    const bool changed = formMessage != m_formMessage || configuration.has_value() != m_hasValidForm
                         || canStartAdHoc != m_canStartAdHoc || rows != m_profileRows || names != m_profileNames
                         || hasTunnels != m_hasTunnels;
    if (!changed)
        return;
    m_formMessage = formMessage;
    m_hasValidForm = configuration.has_value();
    m_canStartAdHoc = canStartAdHoc;
    m_profileRows = rows;
    m_profileIds = ids;
    m_profileNames = names;
    m_hasTunnels = hasTunnels;
    Q_EMIT stateChanged();
}

QVariantMap TunnelControlSheetModel::profileRow(const TunnelProfile &profile) const
{
    const LocalPortForwardConfiguration configuration = profile.configuration();
    const std::optional<LocalTunnelSnapshot> tunnel =
        m_tunnelModel ? m_tunnelModel->tunnel(profile.id) : std::nullopt;
    const std::optional<TunnelPhaseLabel> badge = TunnelPhaseLabel::badge(tunnel);
    const std::optional<QString> conflict =
        m_tunnelModel ? m_tunnelModel->conflictMessage(configuration, m_host, profile.id) : std::nullopt;
    // A tunnel that runs keeps the endpoints it was started with until it
    // is restarted: the row shows those, and the edited ones apart.
    const QString savedText = TunnelStatusListModel::configurationText(
        {profile.localBindHost, profile.localPort, profile.remoteHost, profile.remotePort});
    // True only while the tunnel is active and was started with endpoints other than the saved
    // ones. For example, if the saved local port is 8081 but the tunnel runs on 8080, addressText
    // shows 8080 and pendingAddressText shows 8081.
    const bool runsOtherEndpoints =
        tunnel && tunnel->state.isActive() && tunnel->configuration != configuration.normalized();
    return {
        {u"profileId"_s, UuidText::toString(profile.id)},
        {u"displayName"_s, profile.displayName()},
        {u"addressText"_s,
         runsOtherEndpoints ? TunnelStatusListModel::configurationText(tunnel->configuration) : savedText},
        {u"pendingAddressText"_s, runsOtherEndpoints ? savedText : QString()},
        {u"badgeText"_s, badge ? badge->title : QString()},
        {u"badgeSymbol"_s, badge ? badge->symbol : QString()},
        {u"badgeTone"_s, badge ? badge->tone : QString()},
        {u"autoStart"_s, profile.autoStart},
        {u"conflictMessage"_s, conflict.value_or(QString())},
        {u"canStart"_s, m_tunnelModel && m_tunnelModel->canStart(m_host, configuration, profile.id)},
        {u"isListening"_s, tunnel && tunnel->state.isRunning()},
    };
}

std::optional<TunnelProfile> TunnelControlSheetModel::savedProfile(const QString &profileId) const
{
    const std::optional<QUuid> id = UuidText::parse(profileId);
    if (!id || !m_tunnelStore)
        return std::nullopt;
    const QList<TunnelProfile> profiles = m_tunnelStore->profiles(m_host.id);
    // Projects on id; when duplicates exist, the first profile with that id wins.
    const auto found = std::ranges::find(profiles, *id, &TunnelProfile::id);
    return found == profiles.cend() ? std::nullopt : std::optional<TunnelProfile>(*found);
}
