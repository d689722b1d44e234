#!/usr/bin/env bash
# Times the OpenSSH config import against references measured in the same
# run and prints the ratios: load and parse of a generated 20,000-block file
# against `ssh -G -F` on it; importing its entries into a store of 1,000
# hosts against one save of the resulting list; and the peak memory that a
# crafted 4 MiB file costs against its size. Needs a build (scripts/test or
# scripts/run make one) and OpenSSH's ssh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OTTAVEL_BUILD:-$root/build}
cmake --build "$build" --target ottavel_hosts_tests >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/ottavel_hosts_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='SSHConfigImportBench.DISABLED_*' \
    | grep -v '^\[\|^Note:\|^$'
