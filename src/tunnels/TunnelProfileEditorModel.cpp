/*
 * Edits one tunnel profile for a host, on top of the endpoint form. The setters for the store,
 * host, profile id and starting configuration each emit formChanged, and every formChanged also
 * runs followEndpoints, which keeps a suggested name in step with the remote host and port. load()
 * fills the name, endpoints and auto-start from the stored profile with this id, or else from the
 * starting map. save() checks the form and builds a TunnelProfile under a stable id. It then
 * either emits saved or sets saveErrorMessage from the profile's refusal or the store's failure
 * reason.
 */
#include "tunnels/TunnelProfileEditorModel.h"

#include "common/TextFolding.h"
#include "common/UuidText.h"
#include "tunnels/TunnelStore.h"

using namespace Qt::StringLiterals;

TunnelProfileEditorModel::TunnelProfileEditorModel(QObject *parent)
    : TunnelEndpointForm(parent)
    , m_newProfileID(UuidText::make())
{
    // The form's own change signal drives name following, so endpoint edits made through
    // TunnelEndpointForm can rename a suggested name without this class watching each field.
    connect(this, &TunnelEndpointForm::formChanged, this, &TunnelProfileEditorModel::followEndpoints);
}

void TunnelProfileEditorModel::setTunnelStore(TunnelStore *store)
{
    m_tunnelStore = store;
    Q_EMIT formChanged();
}

void TunnelProfileEditorModel::setHost(const QVariant &host)
{
    m_host = host.value<Host>();
    Q_EMIT formChanged();
}

QString TunnelProfileEditorModel::existingProfileId() const
{
    return m_existingProfileID ? UuidText::toString(*m_existingProfileID) : QString();
}

void TunnelProfileEditorModel::setExistingProfileId(const QString &profileId)
{
    // Text that yields no id, an empty string for example, makes the editor treat the profile as
    // new: the title reads "New Tunnel" and profileID falls back to m_newProfileID.
    m_existingProfileID = UuidText::parse(profileId);
    Q_EMIT formChanged();
}

void TunnelProfileEditorModel::setInitialConfiguration(const QVariantMap &configuration)
{
    m_initialConfiguration = configuration;
    Q_EMIT formChanged();
}

QString TunnelProfileEditorModel::title() const
{
    return m_existingProfileID ? u"Edit Tunnel"_s : u"New Tunnel"_s;
}

void TunnelProfileEditorModel::setName(const QString &text)
{
    // Any name the person sets stops followEndpoints from overwriting it, even when the text
    // equals the current suggestion.
    m_nameIsSuggested = false;
    setFormText(m_name, text);
}

void TunnelProfileEditorModel::setAutoStart(bool on)
{
    // An unchanged value returns early, so no formChanged is emitted.
    if (on == m_autoStart)
        return;
    m_autoStart = on;
    Q_EMIT formChanged();
}

std::optional<QString> TunnelProfileEditorModel::validationMessage() const
{
    // A name of only spaces counts as missing. The endpoint checks run only once the name passes,
    // so the message always names the first failing field.
    if (TextFolding::trimmed(m_name).isEmpty())
        return u"Enter a profile name."_s;
    return firstEndpointProblem({Field::localBindHost, Field::localPort, Field::remoteHost, Field::remotePort});
}

QString TunnelProfileEditorModel::suggestedName(const QString &remoteHost, qint64 remotePort)
{
    return u"%1:%2"_s.arg(remoteHost == u"127.0.0.1"_s ? u"localhost"_s : remoteHost).arg(remotePort);
}

void TunnelProfileEditorModel::load()
{
    // A stored profile wins over the starting map. With neither, the fields keep what they hold
    // and only formChanged is emitted.
    if (const std::optional<TunnelProfile> profile = existingProfile()) {
        m_name = profile->name;
        fillEndpoints({profile->localBindHost, profile->localPort, profile->remoteHost, profile->remotePort});
        m_autoStart = profile->autoStart;
    } else if (!m_initialConfiguration.isEmpty()) {
        const LocalPortForwardConfiguration initial = forwardFromMap(m_initialConfiguration);
        fillEndpoints(initial);
        // The name is set after fillEndpoints and flagged as suggested, so later edits of the
        // remote host or port rename it.
        m_name = suggestedName(initial.remoteHost, initial.remotePort);
        m_nameIsSuggested = true;
    }
    Q_EMIT formChanged();
}

void TunnelProfileEditorModel::save()
{
    const std::optional<LocalPortForwardConfiguration> endpoints = forward();
    // A failed check, unparsable endpoints or a missing store returns silently; validationMessage
    // and canSave already show the problem.
    if (validationMessage() || !endpoints || !m_tunnelStore)
        return;
    const std::optional<TunnelProfile> existing = existingProfile();
    // The id comes from profileID, so a second attempt after a failed write replaces the same
    // entry instead of adding another.
    const TunnelProfile profile{
        profileID(),
        TextFolding::trimmed(m_name),
        m_host.id,
        endpoints->localBindHost,
        endpoints->localPort,
        endpoints->remoteHost,
        endpoints->remotePort,
        m_autoStart,
        existing ? existing->modifiedAt : QDateTime::currentDateTimeUtc(),
    };
    // The store would not read it back.
    if (const std::optional<QString> refusal = profile.refusal()) {
        // The refusal text is wrapped into a whole sentence ending in a period.
        m_saveErrorMessage = u"This tunnel can\u2019t be saved: "_s + *refusal + u'.';
        Q_EMIT saveErrorMessageChanged();
        return;
    }
    // On a failed write the store keeps the profile in memory, so existingProfile finds it
    // afterwards, and the editor stays open showing the store's reason.
    if (!m_tunnelStore->upsert(profile)) {
        m_saveErrorMessage = m_tunnelStore->saveFailureReason();
        Q_EMIT saveErrorMessageChanged();
        return;
    }
    Q_EMIT saved();
}

void TunnelProfileEditorModel::dismissSaveError()
{
    // Skips the signal when there is no message to clear.
    if (m_saveErrorMessage.isEmpty())
        return;
    m_saveErrorMessage.clear();
    Q_EMIT saveErrorMessageChanged();
}

void TunnelProfileEditorModel::followEndpoints()
{
    // While the port text doesn't parse or the remote host is blank, the name keeps its last
    // suggestion.
    const std::optional<qint64> port = TunnelProfile::parsePort(remotePortText());
    const QString remote = TextFolding::trimmed(remoteHost());
    if (!m_nameIsSuggested || !port || remote.isEmpty())
        return;
    setFormText(m_name, suggestedName(remote, *port));
}

QUuid TunnelProfileEditorModel::profileID() const
{
    // A parsed existing id takes precedence; m_newProfileID is made once in the constructor and
    // never changes.
    return m_existingProfileID.value_or(m_newProfileID);
}

std::optional<TunnelProfile> TunnelProfileEditorModel::existingProfile() const
{
    // Without a store nothing counts as saved, so load falls back to the starting map.
    if (!m_tunnelStore)
        return std::nullopt;
    const QList<TunnelProfile> profiles = m_tunnelStore->profiles();
    // A linear search by id over every stored profile; a copy of the match is returned.
    const auto found = std::ranges::find(profiles, profileID(), &TunnelProfile::id);
    return found == profiles.cend() ? std::nullopt : std::optional<TunnelProfile>(*found);
}
