#!/usr/bin/env bash
# Uploads a local file and downloads it again through the SFTP browser's
# transfer queue, and does the same with OpenSSH's `sftp` put and get against
# the same temporary sshd in the same rounds; prints MiB/s for both and their
# ratio, each side timed whole from its start until the file is complete
# (ours: a new browser connecting and listing the folder, then its queue
# moving the file; OpenSSH's: sftp connecting and running one command), and
# the memory the upload added as a fraction of the file's size (it must not
# grow with the file). Both sign in as the plain bench account. Needs root
# (sshd, the account) and a build. Size: OTTAVEL_BENCH_MB (256); rounds:
# OTTAVEL_BENCH_ROUNDS (5).
source "$(dirname "$0")/lib/bench.sh"
ottavel_bench_account
ottavel_bench ottavel_sftp_tests 'SFTPQueueBench.DISABLED_*'
