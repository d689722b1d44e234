#!/usr/bin/env bash
# Times tmux's list, create and kill through Ottavel's tmux manager (its
# connection kept, as the host list keeps it) and through OpenSSH's
# `ssh host tmux ...` on a kept ControlMaster connection, against the same
# temporary sshd in the same rounds, for two plain accounts of the bench's
# own: one whose login profile is slow to start (as pyenv, nvm or conda
# make it), and the plain bench account. Prints the median and range of
# each and of their ratio. Needs root (sshd, and the accounts, which it
# makes once, marked by their comment, and never changes when it did not
# make them) and a build (scripts/test or scripts/run make one). Rounds:
# OTTAVEL_BENCH_ROUNDS (15).
source "$(dirname "$0")/lib/bench.sh"
ottavel_bench_account
slow=ottavel-bench-slow
ottavel_marked_account "$slow" "$OTTAVEL_BENCH_ACCOUNT_COMMENT" "the bench cannot run" || exit 1
slow_home=$(getent passwd "$slow" | cut -d: -f6)
# Stands for the start-up of pyenv, nvm or conda.
printf '%s\n' 'sleep 0.5' >"$slow_home/.profile"
chown "$slow:" "$slow_home/.profile"
export OTTAVEL_BENCH_SLOW_ACCOUNT=$slow
ottavel_bench ottavel_tmux_tests 'TmuxBench.DISABLED_*'
