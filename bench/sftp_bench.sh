#!/usr/bin/env bash
# Downloads and uploads with Ottavel's SFTP connection and with OpenSSH's
# `sftp` against the same temporary sshd, in the same rounds: one file on
# loopback (OTTAVEL_BENCH_MB, 256), and through the tests' own relay that
# delays each direction by 25 ms (a 50 ms round trip) a short file of 32 MiB,
# which ends while OpenSSH's sftp still widens its window of requests, and a
# long one of 128 MiB, which shows both in their steady state. Prints MiB/s for
# both and their ratio (OpenSSH's connection set-up is subtracted), and the
# requests in flight used; then all of it again against a server that
# allows one channel per connection (MaxSessions 1), where the transfers
# share the channel of libssh's requests. Both sign in as the plain bench
# account. Needs root (sshd, the account) and a build (scripts/test or
# scripts/run make one). Rounds: OTTAVEL_BENCH_ROUNDS (5).
source "$(dirname "$0")/lib/bench.sh"
ottavel_bench_account
ottavel_bench ottavel_ssh_tests 'SFTPBench.DISABLED_*'
