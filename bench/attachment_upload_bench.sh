#!/usr/bin/env bash
# Uploads one file as a terminal attachment (its own SFTP connection, the
# file streamed from disk) and with OpenSSH's `sftp put` against the same
# temporary sshd, in the same rounds, and prints MiB/s for both, their ratio
# (both sides' times include connecting), and the process's peak
# resident memory next to the file's size, which it must not follow. Both
# sign in as the plain bench account. Needs root (sshd, the account) and a
# build (scripts/test or scripts/run make one). Size: OTTAVEL_BENCH_MB
# (256); rounds: OTTAVEL_BENCH_ROUNDS (5).
source "$(dirname "$0")/lib/bench.sh"
ottavel_bench_account
ottavel_bench ottavel_terminal_tests 'AttachmentUploadBench.DISABLED_*'
