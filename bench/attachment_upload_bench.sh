#!/usr/bin/env bash
# Uploads one file as a terminal attachment (its own SFTP connection, the
# file streamed from disk) and with OpenSSH's `sftp put` against the same
# temporary sshd, in the same run, and prints MB/s for both, their ratio
# (OpenSSH's connection set-up is subtracted), and the process's peak
# resident memory next to the file's size, which it must not follow. Needs
# root (sshd) and a build (scripts/test or scripts/run make one). Size:
# OTTAVEL_BENCH_MB (256).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OTTAVEL_BUILD:-$root/build}
cmake --build "$build" --target ottavel_terminal_tests >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/ottavel_terminal_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='AttachmentUploadBench.DISABLED_*' \
    | grep -v '^\[\|^Note:\|^$'
