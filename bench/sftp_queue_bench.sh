#!/usr/bin/env bash
# Uploads a local file and downloads it again through the SFTP browser's
# transfer queue, and does the same with OpenSSH's `sftp` put and get against
# the same temporary sshd in the same run; prints MB/s for both, their ratio
# (OpenSSH's connection set-up is subtracted), and the memory the upload
# added as a fraction of the file's size (it must not grow with the file).
# Needs root (sshd) and a build. Size: OTTAVEL_BENCH_MB (256).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OTTAVEL_BUILD:-$root/build}
cmake --build "$build" --target ottavel_sftp_tests >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/ottavel_sftp_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='SFTPQueueBench.DISABLED_*' \
    | grep -v '^\[\|^Note:\|^$'
