#!/usr/bin/env bash
# Lists a folder of 20,000 entries with the SFTP browser (from the listing
# request to its rows drawn in a frame) and with OpenSSH's `sftp -b` (ls -l)
# against the same temporary sshd, in the same run, and prints seconds and
# their ratio; then the longest main-thread turn while a large download
# reports progress. Needs root (sshd) and a build. Size of the download:
# OTTAVEL_BENCH_MB (256).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OTTAVEL_BUILD:-$root/build}
cmake --build "$build" --target ottavel_sftp_tests >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/ottavel_sftp_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='SFTPListingBench.DISABLED_*' \
    | grep -v '^\[\|^Note:\|^$'
