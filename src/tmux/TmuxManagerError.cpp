#include "tmux/TmuxManagerError.h"

using namespace Qt::StringLiterals;

TmuxManagerError::TmuxManagerError(Kind kind)
    : m_kind(kind)
    , m_what(errorDescription().toStdString())
{
}

QString TmuxManagerError::errorDescription() const
{
    switch (m_kind) {
    case Kind::tmuxNotFound:
        break;
    }
    return u"tmux was not found on this host. Install tmux or make sure it is in PATH (/opt/homebrew/bin, "
           u"/usr/local/bin, or /usr/bin)."_s;
}
