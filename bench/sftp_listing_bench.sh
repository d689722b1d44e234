#!/usr/bin/env bash
# Lists a folder of 20,000 entries with the SFTP browser (from the listing
# request to its rows drawn in a frame) and with OpenSSH's `sftp -b` (ls -l)
# against the same temporary sshd, in the same rounds, and prints seconds
# and their ratio; then the longest main-thread turn while a large download
# reports progress. Both sign in as the plain bench account. Needs root
# (sshd, the account) and a build. Size of the download: OTTAVEL_BENCH_MB
# (256); rounds: OTTAVEL_BENCH_ROUNDS (5).
source "$(dirname "$0")/lib/bench.sh"
ottavel_bench_account
ottavel_bench ottavel_sftp_tests 'SFTPListingBench.DISABLED_*'
