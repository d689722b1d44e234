#!/usr/bin/env bash
# Downloads and uploads with Ottavel's SFTP connection and with OpenSSH's
# `sftp` against the same temporary sshd, in the same run: one file on
# loopback (OTTAVEL_BENCH_MB, 256), and 32 MB through a relay that delays
# each direction by 25 ms (a 50 ms round trip), the project's delayproxy.py
# (OTTAVEL_DELAYPROXY; ../shared/tools/delayproxy.py beside the checkout by
# default). Prints MB/s for both and their ratio (OpenSSH's connection set-up
# is subtracted), and the requests in flight used; then all of it again
# against a server that allows one channel per connection (MaxSessions 1),
# where the transfers share the channel of libssh's requests. Needs root
# (sshd) and a build (scripts/test or scripts/run make one).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OTTAVEL_BUILD:-$root/build}
export OTTAVEL_DELAYPROXY=${OTTAVEL_DELAYPROXY:-$root/../shared/tools/delayproxy.py}
cmake --build "$build" --target ottavel_ssh_tests >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/ottavel_ssh_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='SFTPBench.DISABLED_*' \
    | grep -v '^\[\|^Note:\|^$'
