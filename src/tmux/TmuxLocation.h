#pragma once

#include <QString>

// Where a server keeps tmux for an account, as the account's login shell
// finds it. Found by the first command, so that later commands run the
// program by its path without starting a login shell, unless the login
// shell's start-up files move the account's tmux server elsewhere (another
// TMUX_TMPDIR): then every command goes through the login shell.
struct TmuxLocation
{
    QString program;
    bool needsLoginShell = false;

    bool operator==(const TmuxLocation &) const = default;
};
