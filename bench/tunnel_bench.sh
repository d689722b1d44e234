#!/usr/bin/env bash
# Pushes data through Ottavel's local port forward and through OpenSSH's
# `ssh -L` to the same endpoints behind the same temporary sshd, in the same
# run: MB/s each way, and the mean round trip of 1,000 small messages, with
# the ratios; then the same forward run by the tunnel model with its status
# card shown offscreen, against ssh -L in turns: the median and range of
# OTTAVEL_BENCH_SAMPLES samples (5) of each rate ratio and of the longest
# main-thread turn (from the event loop waking to its next wait, as Qt's own
# event dispatcher reports them: QT_NO_GLIB=1). Needs root (sshd) and a
# build (scripts/test or scripts/run make one). Size: OTTAVEL_BENCH_MB (256).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OTTAVEL_BUILD:-$root/build}
cmake --build "$build" --target ottavel_ssh_tests >/dev/null
QT_NO_GLIB=1 QT_QPA_PLATFORM=offscreen "$build/tests/ottavel_ssh_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='TunnelBench.DISABLED_*' \
    | grep -v '^\[\|^Note:\|^$'
