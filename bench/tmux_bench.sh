#!/usr/bin/env bash
# Times tmux's list, create and kill through Ottavel's tmux manager (its
# connection kept, as the host list keeps it) and through OpenSSH's
# `ssh host tmux ...` on a kept ControlMaster connection, against the same
# temporary sshd in the same run, for two plain accounts of the bench's own:
# one whose login profile is slow to start (as pyenv, nvm or conda make it)
# and one without a profile. Prints the median and range of
# OTTAVEL_BENCH_SAMPLES samples (15) of each, and the ratio of the medians.
# Needs root (sshd, and the two accounts, which it makes once, marked by
# their comment, and never changes when it did not make them) and a build
# (scripts/test or scripts/run make one).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OTTAVEL_BUILD:-$root/build}
comment="Ottavel bench account"

# Makes the account when missing and gives it the login profile.
bench_account() {
    local name=$1 profile=$2
    if ! getent passwd "$name" >/dev/null; then
        # "*": no password logs in, yet sshd does not count the account as
        # locked (as it does "!"), so the bench's key may.
        useradd --create-home --shell /bin/bash --comment "$comment" --password '*' "$name"
    elif [ "$(getent passwd "$name" | cut -d: -f5)" != "$comment" ]; then
        echo "An account named $name exists that this script did not make; not using it." >&2
        exit 1
    fi
    local home
    home=$(getent passwd "$name" | cut -d: -f6)
    printf '%s\n' "$profile" >"$home/.profile"
    chown "$name:" "$home/.profile"
}

bench_account ottavel-bench-slow '# Stands for the start-up of pyenv, nvm or conda.
sleep 0.5'
bench_account ottavel-bench-plain ':'

cmake --build "$build" --target ottavel_tmux_tests >/dev/null
OTTAVEL_BENCH_SAMPLES=${OTTAVEL_BENCH_SAMPLES:-15} \
OTTAVEL_BENCH_SLOW_ACCOUNT=ottavel-bench-slow OTTAVEL_BENCH_PLAIN_ACCOUNT=ottavel-bench-plain \
QT_QPA_PLATFORM=offscreen "$build/tests/ottavel_tmux_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='TmuxBench.DISABLED_*' \
    | grep -v '^\[\|^Note:\|^$'
