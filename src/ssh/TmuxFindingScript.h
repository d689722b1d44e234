#pragma once

#include <QString>

// POSIX shell text that finds the account's tmux as its login shell finds
// it, then runs text of its own with the path in TMUX_CMD, or other text
// when there is no tmux. The terminal's attach and the tmux session
// commands both find tmux this way, so that the session a list shows is on
// the server the terminal attaches to.
class TmuxFindingScript
{
public:
    TmuxFindingScript() = delete;

    // How an account whose shell is a POSIX sh (sh, dash, ash) looks: with
    // the command path sshd gave it, or as a login shell that reads its
    // profile first, as the shell of a terminal does.
    enum class PlainSh { AsIs, AsLoginShell };

    // Text for /bin/sh (see ShellQuoting::posixShellCommand): it starts the
    // account's shell ($SHELL), as a login shell but for a plain sh as
    // `plainSh` says, which looks for an executable tmux with `command -v`
    // and then in the usual folders, and runs `whenFound` or `whenMissing`,
    // both POSIX text. fish, csh and tcsh cannot run POSIX text: under them
    // /bin/sh runs it, with the environment their start-up files made when
    // sshd started them for the command.
    static QString dispatching(const QString &whenFound, const QString &whenMissing, PlainSh plainSh);
};
