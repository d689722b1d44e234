#!/usr/bin/env bash
# Times connect-to-prompt for Ottavel's terminal connection and for OpenSSH's
# `ssh -tt host` (a login shell, as Ottavel's) against the same temporary
# sshd, in the same rounds: from the start until the shell's prompt arrives,
# both signing in as the plain bench account. Prints both and their ratio.
# Needs root (sshd, the account) and a build (scripts/test or scripts/run
# make one). Rounds: OTTAVEL_BENCH_ROUNDS (20).
source "$(dirname "$0")/lib/bench.sh"
ottavel_bench_account
ottavel_bench ottavel_ssh_tests 'ConnectBench.DISABLED_*'
