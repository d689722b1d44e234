#!/usr/bin/env bash
# Lists a folder of 1,000,000 names that a test SFTP server makes up (see
# tests/support/hostile-sftp-server) with the SFTP browser (from the listing
# request to its rows drawn in a frame) and with OpenSSH's `sftp -b` (ls -1)
# against the same sshd, in the same rounds, and prints the time and the
# peak memory per name with their ratios. Then a real folder of 20,000
# entries, timed the same way against `ls -l`, and the longest main-thread
# turn while a large download reports progress. Both sign in as the plain
# bench account, to the made-up server too. Needs root (sshd, the account)
# and a build. Size of the download: OTTAVEL_BENCH_MB (256); rounds:
# OTTAVEL_BENCH_ROUNDS (5).
source "$(dirname "$0")/lib/bench.sh"
ottavel_bench_account
ottavel_bench ottavel_sftp_tests 'SFTPListingBench.DISABLED_*'
