#!/usr/bin/env bash
# Pushes data through Ottavel's local port forward and through OpenSSH's
# `ssh -L` to the same endpoints behind the same temporary sshd, in the same
# run: MB/s each way, and the mean round trip of 1,000 small messages, with
# the ratios; then the same forward run by the tunnel model with its status
# card shown offscreen, with the longest main-thread turn. Needs root (sshd)
# and a build (scripts/test or scripts/run make one). Size: OTTAVEL_BENCH_MB
# (256).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OTTAVEL_BUILD:-$root/build}
cmake --build "$build" --target ottavel_ssh_tests >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/ottavel_ssh_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='TunnelBench.DISABLED_*' \
    | grep -v '^\[\|^Note:\|^$'
