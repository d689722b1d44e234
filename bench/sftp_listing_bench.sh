#!/usr/bin/env bash
# Lists a folder of 1,000,000 names that a test SFTP server makes up (see
# tests/support/hostile-sftp-server) with the SFTP browser (from the listing
# request to its rows drawn in a frame) and with OpenSSH's `sftp -b` (ls -1)
# against the same sshd, in the same run, and prints the time and the peak
# memory per name (median and range of three samples) with their ratios.
# Then a real folder of 20,000 entries, timed the same way against `ls -l`,
# and the longest main-thread turn while a large download reports progress.
# Needs root (sshd) and a build. Size of the download: OTTAVEL_BENCH_MB (256).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OTTAVEL_BUILD:-$root/build}
cmake --build "$build" --target ottavel_sftp_tests >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/ottavel_sftp_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='SFTPListingBench.DISABLED_*' \
    | grep -v '^\[\|^Note:\|^$'
