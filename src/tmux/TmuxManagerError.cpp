/*
 * Builds the tmux runner's failures and their messages. Each constructor records the kind and, for
 * a time limit, the seconds waited. It then renders the description once into the std::string that
 * what() returns, so what() stays valid as long as the error lives.
 */
#include "tmux/TmuxManagerError.h"

#include "ssh/SSHCommandExecution.h"

#include <QLocale>

using namespace Qt::StringLiterals;

TmuxManagerError::TmuxManagerError(Kind kind)
    : TmuxManagerError(kind, std::chrono::seconds(0))
{
}

// errorDescription() runs in the initialiser list and reads m_kind and m_waited. This only works
// because both are declared before m_what, so reordering the fields would make it read
// uninitialised values.
TmuxManagerError::TmuxManagerError(Kind kind, std::chrono::seconds waited)
    : m_kind(kind)
    , m_waited(waited)
    , m_what(errorDescription().toStdString())
{
}

TmuxManagerError TmuxManagerError::noAnswer(std::chrono::seconds waited)
{
    return TmuxManagerError(Kind::noAnswer, waited);
}

QString TmuxManagerError::errorDescription() const
{
    switch (m_kind) {
    case Kind::tmuxNotFound:
        break;
    case Kind::noAnswer:
        return u"tmux on this host did not answer within %1 seconds. The host took the command, but tmux (or a "
               u"start-up file of the account's shell) kept it waiting."_s.arg(m_waited.count());
    case Kind::tooMuchOutput:
        return u"tmux on this host printed more than %1 in answer to a command, more than Ottavel reads."_s.arg(
            QLocale().formattedDataSize(SSHCommandExecution::maximumOutput, 0, QLocale::DataSizeIecFormat));
    }
    return u"tmux was not found on this host. Install tmux or make sure it is in PATH (/opt/homebrew/bin, "
           u"/usr/local/bin, or /usr/bin)."_s;
}
