/*
 * Builds a two-level shell command: an inner POSIX script that looks for an executable tmux and
 * branches to the caller's text, and an outer script that picks the shell running that inner
 * script, which it passes as one single-quoted word.
 */
#include "ssh/TmuxFindingScript.h"

#include "ssh/ShellQuoting.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Tried in this order after command -v finds nothing runnable, then $HOME/.nix-profile/bin/tmux,
// left outside single quotes so that $HOME expands.
const QStringList tmuxSearchPaths{u"/opt/homebrew/bin/tmux"_s, u"/usr/local/bin/tmux"_s, u"/opt/local/bin/tmux"_s,
                                  u"/usr/bin/tmux"_s,          u"/bin/tmux"_s,          u"/snap/bin/tmux"_s,
                                  u"/run/current-system/sw/bin/tmux"_s};

} // namespace

QString TmuxFindingScript::dispatching(const QString &whenFound, const QString &whenMissing, PlainSh plainSh)
{
    QStringList paths;
    for (const QString &path : tmuxSearchPaths)
        paths.append(ShellQuoting::shellQuoted(path));
    // A found tmux must be executable: bash's `command -v` also names a file
    // it could not run.
    const QString inner = uR"(TMUX_CMD=$(command -v tmux 2>/dev/null || true); if [ -x "$TMUX_CMD" ]; then :; else TMUX_CMD=; for p in )"_s
        + paths.join(u' ')
        + uR"( "$HOME/.nix-profile/bin/tmux"; do if [ -x "$p" ]; then TMUX_CMD="$p"; break; fi; done; fi; if [ -z "$TMUX_CMD" ]; then )"_s
        + whenMissing + u"; else "_s + whenFound + u"; fi"_s;
    const QString quoted = ShellQuoting::shellQuoted(inner);
    // Only the sh, dash and ash branch uses these flags; any other shell runs with -lc, and fish,
    // csh and tcsh hand the script to /bin/sh -c instead.
    const QString plainShFlags = plainSh == PlainSh::AsLoginShell ? u"-lc"_s : u"-c"_s;
    // A login shell reads the account's profile (its PATH) first.
    return uR"(SHELL_PATH=${SHELL:-/bin/sh}; if [ -x "$SHELL_PATH" ]; then :; else SHELL_PATH=/bin/sh; fi; case "$SHELL_PATH" in */sh|*/dash|*/ash) exec "$SHELL_PATH" )"_s
        + plainShFlags + u' ' + quoted + uR"(;; */fish|*/csh|*/tcsh) exec /bin/sh -c )"_s + quoted
        + uR"(;; *) exec "$SHELL_PATH" -lc )"_s + quoted + u";; esac"_s;
}
