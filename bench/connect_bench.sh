#!/usr/bin/env bash
# Times connect-to-prompt for Ottavel's terminal connection and for OpenSSH's
# `ssh -tt host` (a login shell, as Ottavel's) against the same temporary
# sshd, in the same rounds: from the start until the shell's prompt arrives,
# both signing in as the plain bench account with the same key. Ottavel reads
# the key and the pinned host key from the Secret Service over D-Bus, as the
# app does: a throw-away one (gnome-keyring in a private D-Bus session, see
# scripts/lib/secret-service.sh), so a person's own keyring is never
# touched; OpenSSH reads the key from its file. Prints both and their ratio,
# and the Secret Service reads timed alone. Needs root (sshd, the account)
# and a build (scripts/test or scripts/run make one). Rounds:
# OTTAVEL_BENCH_ROUNDS (20).
source "$(dirname "$0")/lib/bench.sh"
source "$OTTAVEL_ROOT/scripts/lib/secret-service.sh"
ottavel_bench_account
if [ -z "${OTTAVEL_TEST_SECRET_SERVICE:-}" ]; then
    # Again, inside a Secret Service of its own.
    ottavel_with_secret_service bash "$0" "$@"
    exit
fi
ottavel_bench ottavel_ssh_tests 'ConnectBench.DISABLED_*'
