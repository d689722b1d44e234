#!/usr/bin/env bash
# Pushes data through Ottavel's local port forward and through OpenSSH's
# `ssh -L` to the same endpoints behind the same temporary sshd, in the same
# rounds: MB/s each way, and the mean round trip of 1,000 small messages,
# with the ratios; then the same forward run by the tunnel model with its
# status card shown offscreen, with the longest main-thread turn (from the
# event loop waking to its next wait, as Qt's own event dispatcher reports
# them: QT_NO_GLIB=1). Both sign in as the plain bench account. Needs root
# (sshd, the account) and a build (scripts/test or scripts/run make one).
# Size: OTTAVEL_BENCH_MB (256); rounds: OTTAVEL_BENCH_ROUNDS (5).
source "$(dirname "$0")/lib/bench.sh"
ottavel_bench_account
export QT_NO_GLIB=1
ottavel_bench ottavel_tunnels_tests 'TunnelBench.DISABLED_*'
