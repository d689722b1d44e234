/*
 * Holds the four endpoint texts of a forward form exactly as typed and turns them into checks and
 * a LocalPortForwardConfiguration on demand. Setters go through setFormText, which emits
 * formChanged only on a real change. fillEndpoints writes all four texts silently, so a subclass
 * can emit once after filling. forward() yields a configuration only after every field passes its
 * check, and the two static helpers convert a configuration to and from a QVariantMap.
 */
#include "tunnels/TunnelEndpointForm.h"

#include "common/TextFolding.h"
#include "tunnels/TunnelProfile.h"

using namespace Qt::StringLiterals;

TunnelEndpointForm::TunnelEndpointForm(QObject *parent)
    : QObject(parent)
{
}

void TunnelEndpointForm::setLocalBindHost(const QString &text)
{
    setFormText(m_localBindHost, text);
}

void TunnelEndpointForm::setLocalPortText(const QString &text)
{
    setFormText(m_localPortText, text);
}

void TunnelEndpointForm::setRemoteHost(const QString &text)
{
    setFormText(m_remoteHost, text);
}

void TunnelEndpointForm::setRemotePortText(const QString &text)
{
    setFormText(m_remotePortText, text);
}

std::optional<QString> TunnelEndpointForm::endpointProblem(Field field) const
{
    switch (field) {
    case Field::localBindHost:
        // Only emptiness after trimming is checked; any other text passes as a host.
        if (TextFolding::trimmed(m_localBindHost).isEmpty())
            return u"Enter a local bind host."_s;
        break;
    case Field::localPort:
        // For example, " 22 " passes as 22, while "0", "65536" and "22a" fail.
        if (!TunnelProfile::parsePort(m_localPortText))
            return u"Local port must be 1\u201365535."_s;
        break;
    case Field::remoteHost:
        if (TextFolding::trimmed(m_remoteHost).isEmpty())
            return u"Enter a remote host."_s;
        break;
    case Field::remotePort:
        if (!TunnelProfile::parsePort(m_remotePortText))
            return u"Remote port must be 1\u201365535."_s;
        break;
    }
    return std::nullopt;
}

std::optional<QString> TunnelEndpointForm::firstEndpointProblem(std::initializer_list<Field> order) const
{
    for (const Field field : order) {
        // Stops at the first field in the given order that fails, so the caller's order decides
        // which single message is shown.
        if (std::optional<QString> problem = endpointProblem(field))
            return problem;
    }
    return std::nullopt;
}

std::optional<LocalPortForwardConfiguration> TunnelEndpointForm::forward() const
{
    if (firstEndpointProblem({Field::localBindHost, Field::localPort, Field::remoteHost, Field::remotePort}))
        return std::nullopt;
    // Dereferencing parsePort is sound here because the check above already accepted both port
    // texts.
    return LocalPortForwardConfiguration{m_localBindHost, *TunnelProfile::parsePort(m_localPortText), m_remoteHost,
                                         *TunnelProfile::parsePort(m_remotePortText)}
        .normalized();
}

QVariantMap TunnelEndpointForm::forwardMap(const LocalPortForwardConfiguration &forward)
{
    return {
        {u"localBindHost"_s, forward.localBindHost},
        {u"localPort"_s, forward.localPort},
        {u"remoteHost"_s, forward.remoteHost},
        {u"remotePort"_s, forward.remotePort},
    };
}

LocalPortForwardConfiguration TunnelEndpointForm::forwardFromMap(const QVariantMap &map)
{
    // toLongLong gives 0 for a missing or non-numeric value, so such a map yields port 0 instead
    // of failing.
    return LocalPortForwardConfiguration{
        map.value(u"localBindHost"_s).toString(),
        map.value(u"localPort"_s).toLongLong(),
        map.value(u"remoteHost"_s).toString(),
        map.value(u"remotePort"_s).toLongLong(),
    }
        .normalized();
}

void TunnelEndpointForm::setFormText(QString &field, const QString &text)
{
    // Unchanged text emits nothing, so writing back the same value causes no refresh.
    if (field == text)
        return;
    field = text;
    Q_EMIT formChanged();
}

void TunnelEndpointForm::fillEndpoints(const LocalPortForwardConfiguration &forward)
{
    m_localBindHost = forward.localBindHost;
    // Ports come back as plain decimal text, which parsePort reads back to the same number.
    m_localPortText = QString::number(forward.localPort);
    m_remoteHost = forward.remoteHost;
    m_remotePortText = QString::number(forward.remotePort);
}
