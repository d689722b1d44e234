#!/usr/bin/env bash
# Pushes data through Ottavel's local port forward and through OpenSSH's
# `ssh -L` to the same endpoints behind the same temporary sshd, in the same
# rounds, both on the cipher that Ottavel agrees on with that sshd: MiB/s
# each way, the CPU time of the process that carries the forward (ours: the
# bench's process; OpenSSH's: ssh), and the mean round trip of 1,000 small
# messages, with the ratios. The bytes are sent and received by a program
# of the tests' own (ottavel_bench_traffic) in processes of their own, 1 MiB
# per read and write, so that neither forward is held back by the bench.
# Then the same forward run by the tunnel model with its status card shown
# offscreen, with the longest main-thread turn (from the event loop waking
# to its next wait, as Qt's own event dispatcher reports them: QT_NO_GLIB=1).
# From the server, libssh 0.10 takes the session's socket in reads of
# 4 KiB, each after a poll() of its own (strace shows both); ssh reads 32 KiB
# at a time. The CPU times printed are the forward's own and those of the
# sessions of the bench's sshd, in sshd itself and in the kernel for it:
# the processes that hold that sshd's connections and run as the bench
# account, each counted from the start of a transfer to its end (one that
# ends in between is left out), so that no other sshd on the machine counts.
# While one side's forward moves data, the other side's connection to that
# sshd is idle.
# Both sign in as the plain bench account. Needs root (sshd, the account)
# and a build (scripts/test or scripts/run make one). Size: OTTAVEL_BENCH_MB
# (256); rounds: OTTAVEL_BENCH_ROUNDS (5).
source "$(dirname "$0")/lib/bench.sh"
ottavel_bench_account
export QT_NO_GLIB=1
ottavel_bench ottavel_tunnels_tests 'TunnelBench.DISABLED_*'
