#!/usr/bin/env bash
# Times connect-to-ready-shell for Ottavel's terminal connection and for
# OpenSSH's `ssh -tt host true` against the same temporary sshd, in the same
# run, and prints both medians and their ratio. Needs root (sshd) and a build
# (scripts/test or scripts/run make one). Rounds: OTTAVEL_BENCH_ROUNDS (20).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OTTAVEL_BUILD:-$root/build}
cmake --build "$build" --target ottavel_ssh_tests >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/ottavel_ssh_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='ConnectBench.DISABLED_*' \
    | grep -v '^\[\|^Note:\|^$'
