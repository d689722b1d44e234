/*
 * Builds transfer states and groups their kinds: three finished kinds and three in-flight kinds,
 * with Queued in neither group, plus a stored lowercase name for each kind.
 */
#include "sftp/TransferState.h"

using namespace Qt::StringLiterals;

TransferState::TransferState(Kind kind)
    : m_kind(kind)
{
}

TransferState TransferState::failed(const QString &message)
{
    TransferState state(Kind::Failed);
    // Only this factory sets a message; states made by the constructor keep it empty.
    state.m_failureMessage = message;
    return state;
}

bool TransferState::isFinished() const
{
    return m_kind == Kind::Completed || m_kind == Kind::Cancelled || m_kind == Kind::Failed;
}

bool TransferState::isInFlight() const
{
    return m_kind == Kind::Preparing || m_kind == Kind::Running || m_kind == Kind::Cancelling;
}

QString TransferState::name() const
{
    switch (m_kind) {
    case Kind::Failed:
        return u"failed"_s;
    case Kind::Queued:
        return u"queued"_s;
    case Kind::Preparing:
        return u"preparing"_s;
    case Kind::Running:
        return u"running"_s;
    case Kind::Cancelling:
        return u"cancelling"_s;
    case Kind::Completed:
        return u"completed"_s;
    case Kind::Cancelled:
        return u"cancelled"_s;
    }
    // Reached only for a value outside the enumerators, and gives an empty name.
    return {};
}
