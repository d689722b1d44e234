#!/usr/bin/env bash
# Downloads and uploads one file with Ottavel's SFTP connection and with
# OpenSSH's `sftp` against the same temporary sshd, in the same run, and
# prints MB/s for both and their ratio (OpenSSH's connection set-up is
# subtracted). Needs root (sshd) and a build (scripts/test or scripts/run make
# one). Size: OTTAVEL_BENCH_MB (256).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OTTAVEL_BUILD:-$root/build}
cmake --build "$build" --target ottavel_ssh_tests >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/ottavel_ssh_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='SFTPBench.DISABLED_*' \
    | grep -v '^\[\|^Note:\|^$'
