/*
 * Builds the forward's own errors from a kind, a text that is a field label or a host depending on
 * the kind, a number and a detail, and renders each as one sentence. The constructor stores that
 * sentence as a standard string at once, so what() returns a pointer into a member that lasts as
 * long as the error. bindFailure sorts any failure to open the listener into these kinds.
 */
#include "ssh/LocalPortForwardError.h"

#include "ssh/SSHConnectionError.h"
#include "ssh/TunnelFailureMessage.h"

#include <cerrno>

using namespace Qt::StringLiterals;

LocalPortForwardError::LocalPortForwardError(Kind kind, QString text, qint64 number, QString detail)
    : m_kind(kind)
    , m_text(std::move(text))
    , m_number(number)
    , m_detail(std::move(detail))
    , m_what(errorDescription().toStdString())
{
}

LocalPortForwardError LocalPortForwardError::invalidHost(const QString &label)
{
    return LocalPortForwardError(Kind::InvalidHost, label, 0, {});
}

LocalPortForwardError LocalPortForwardError::invalidPort(const QString &label, qint64 value)
{
    return LocalPortForwardError(Kind::InvalidPort, label, value, {});
}

LocalPortForwardError LocalPortForwardError::localPortInUse(const QString &host, qint64 port)
{
    return LocalPortForwardError(Kind::LocalPortInUse, host, port, {});
}

LocalPortForwardError LocalPortForwardError::localBindFailed(const QString &host, qint64 port, const QString &detail)
{
    return LocalPortForwardError(Kind::LocalBindFailed, host, port, detail);
}

LocalPortForwardError LocalPortForwardError::bindFailure(const std::exception_ptr &error, const QString &host,
                                                         qint64 port)
{
    // An error that already is one of these is returned unchanged. Any other failure falls through
    // and is judged by its POSIX code, with EADDRINUSE becoming localPortInUse.
    try {
        std::rethrow_exception(error);
    } catch (const LocalPortForwardError &own) {
        return own;
    } catch (...) {
    }
    if (SSHConnectionError::posixErrorCode(error) == EADDRINUSE)
        return localPortInUse(host, port);
    return localBindFailed(host, port, tunnelFailureMessage(error));
}

QString LocalPortForwardError::label() const
{
    // One field holds both the label and the host, so each accessor returns it only for its own
    // kinds and an empty string otherwise.
    return m_kind == Kind::InvalidHost || m_kind == Kind::InvalidPort ? m_text : QString();
}

QString LocalPortForwardError::host() const
{
    return m_kind == Kind::LocalPortInUse || m_kind == Kind::LocalBindFailed ? m_text : QString();
}

QString LocalPortForwardError::detail() const
{
    return m_detail;
}

QString LocalPortForwardError::errorDescription() const
{
    const QString number = QString::number(m_number);
    switch (m_kind) {
    case Kind::InvalidHost:
        return m_text + u" can't be empty."_s;
    case Kind::InvalidPort:
        return m_text + u" must be between 1 and 65535 (got "_s + number + u")."_s;
    case Kind::LocalPortInUse:
        return u"Local port "_s + m_text + u':' + number
            + u" is already in use. Stop the other service or choose a different local port."_s;
    case Kind::LocalBindFailed:
        return u"Couldn't listen on "_s + m_text + u':' + number + u": "_s + m_detail;
    }
    return {};
}

bool LocalPortForwardError::operator==(const LocalPortForwardError &other) const
{
    return m_kind == other.m_kind && m_text == other.m_text && m_number == other.m_number
        && m_detail == other.m_detail;
}
