#include "tunnels/TunnelProfileEditorModel.h"

#include "common/TextFolding.h"
#include "common/UuidText.h"
#include "tunnels/TunnelStore.h"

using namespace Qt::StringLiterals;

TunnelProfileEditorModel::TunnelProfileEditorModel(QObject *parent)
    : QObject(parent)
{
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
    setText(m_name, text);
}

void TunnelProfileEditorModel::setLocalBindHost(const QString &text)
{
    setText(m_localBindHost, text);
}

void TunnelProfileEditorModel::setLocalPortText(const QString &text)
{
    setText(m_localPortText, text);
}

void TunnelProfileEditorModel::setRemoteHost(const QString &text)
{
    setText(m_remoteHost, text);
}

void TunnelProfileEditorModel::setRemotePortText(const QString &text)
{
    setText(m_remotePortText, text);
}

void TunnelProfileEditorModel::setAutoStart(bool on)
{
    if (on == m_autoStart)
        return;
    m_autoStart = on;
    Q_EMIT formChanged();
}

std::optional<QString> TunnelProfileEditorModel::validationMessage() const
{
    if (TextFolding::trimmed(m_name).isEmpty())
        return u"Enter a profile name."_s;
    if (TextFolding::trimmed(m_localBindHost).isEmpty())
        return u"Enter a local bind host."_s;
    if (!TunnelProfile::parsePort(m_localPortText))
        return u"Local port must be 1\u201365535."_s;
    if (TextFolding::trimmed(m_remoteHost).isEmpty())
        return u"Enter a remote host."_s;
    if (!TunnelProfile::parsePort(m_remotePortText))
        return u"Remote port must be 1\u201365535."_s;
    return std::nullopt;
}

QString TunnelProfileEditorModel::suggestedName(const QString &remoteHost, qint64 remotePort)
{
    return u"%1:%2"_s.arg(remoteHost == u"127.0.0.1"_s ? u"localhost"_s : remoteHost).arg(remotePort);
}

void TunnelProfileEditorModel::load()
{
    if (const std::optional<TunnelProfile> profile = existingProfile()) {
        m_name = profile->name;
        m_localBindHost = profile->localBindHost;
        m_localPortText = QString::number(profile->localPort);
        m_remoteHost = profile->remoteHost;
        m_remotePortText = QString::number(profile->remotePort);
        m_autoStart = profile->autoStart;
    } else if (!m_initialConfiguration.isEmpty()) {
        const qint64 remotePort = m_initialConfiguration.value(u"remotePort"_s).toLongLong();
        m_localBindHost = TextFolding::trimmed(m_initialConfiguration.value(u"localBindHost"_s).toString());
        m_localPortText = QString::number(m_initialConfiguration.value(u"localPort"_s).toLongLong());
        m_remoteHost = TextFolding::trimmed(m_initialConfiguration.value(u"remoteHost"_s).toString());
        m_remotePortText = QString::number(remotePort);
        m_name = suggestedName(m_remoteHost, remotePort);
    }
    Q_EMIT formChanged();
}

void TunnelProfileEditorModel::save()
{
    const std::optional<qint64> localPort = TunnelProfile::parsePort(m_localPortText);
    const std::optional<qint64> remotePort = TunnelProfile::parsePort(m_remotePortText);
    if (validationMessage() || !localPort || !remotePort || !m_tunnelStore)
        return;
    const std::optional<TunnelProfile> existing = existingProfile();
    const TunnelProfile profile{
        existing ? existing->id : m_existingProfileID.value_or(UuidText::make()),
        TextFolding::trimmed(m_name),
        m_host.id,
        TextFolding::trimmed(m_localBindHost),
        *localPort,
        TextFolding::trimmed(m_remoteHost),
        *remotePort,
        m_autoStart,
        existing ? existing->modifiedAt : QDateTime::currentDateTimeUtc(),
    };
    if (!m_tunnelStore->upsert(profile)) {
        m_saveErrorMessage = m_tunnelStore->saveFailureReason();
        Q_EMIT saveErrorMessageChanged();
        return;
    }
    Q_EMIT saved();
}

void TunnelProfileEditorModel::dismissSaveError()
{
    if (m_saveErrorMessage.isEmpty())
        return;
    m_saveErrorMessage.clear();
    Q_EMIT saveErrorMessageChanged();
}

void TunnelProfileEditorModel::setText(QString &field, const QString &text)
{
    if (field == text)
        return;
    field = text;
    Q_EMIT formChanged();
}

std::optional<TunnelProfile> TunnelProfileEditorModel::existingProfile() const
{
    if (!m_existingProfileID || !m_tunnelStore)
        return std::nullopt;
    const QList<TunnelProfile> profiles = m_tunnelStore->profiles();
    const auto found = std::ranges::find(profiles, *m_existingProfileID, &TunnelProfile::id);
    return found == profiles.cend() ? std::nullopt : std::optional<TunnelProfile>(*found);
}
