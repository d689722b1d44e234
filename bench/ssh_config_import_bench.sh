#!/usr/bin/env bash
# Times the OpenSSH config import against references measured in the same
# rounds and prints the ratios: load and parse of a generated 20,000-block
# file against `ssh -G -F` on it; importing its entries into a store of
# 1,000 hosts against one save of the resulting list. Then, for each crafted
# file (the 4 MiB limit filled with a long global section over many blocks,
# with one Host line of equal or distinct aliases or of wildcard patterns,
# with short Host blocks, or one token of 1 to 4 MiB as alias, value or
# keyword), among 100 saved hosts, each in a process of its own: the time
# from the picked file to the import sheet's first frame against a 20-host
# file's, and the peak memory it adds against its size. Needs a build
# (scripts/test or scripts/run make one) and OpenSSH's ssh. Rounds:
# OTTAVEL_BENCH_ROUNDS (5).
source "$(dirname "$0")/lib/bench.sh"
ottavel_bench ottavel_hosts_tests 'SSHConfigImportBench.DISABLED_LoadAndImport'
for crafted in global-section many-aliases distinct-aliases many-patterns many-blocks long-alias long-value \
    long-keyword; do
    OTTAVEL_BENCH_CONFIG=$crafted ottavel_bench ottavel_hosts_tests 'SSHConfigImportBench.DISABLED_CraftedFileLoadToShown'
done
