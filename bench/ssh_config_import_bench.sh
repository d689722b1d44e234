#!/usr/bin/env bash
# Times the OpenSSH config import against references measured in the same
# rounds and prints the ratios: load and parse of a generated 20,000-block
# file against `ssh -G -F` on it; importing its entries into a store of
# 1,000 hosts against one save of the resulting list; and the peak memory
# that a crafted 4 MiB file costs against its size. Needs a build
# (scripts/test or scripts/run make one) and OpenSSH's ssh. Rounds:
# OTTAVEL_BENCH_ROUNDS (5).
source "$(dirname "$0")/lib/bench.sh"
ottavel_bench ottavel_hosts_tests 'SSHConfigImportBench.DISABLED_*'
