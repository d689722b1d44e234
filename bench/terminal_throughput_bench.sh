#!/usr/bin/env bash
# Feeds mixed terminal output (text, colours, UTF-8, redrawn progress lines,
# titles) through the terminal core and through the drawn item in an
# offscreen window, and times the same bytes through `cat > /dev/null` and a
# tmux pane with the same history limit in the same rounds; then the
# resident memory per line kept of ten terminals holding 10,000 lines each
# (the cores, then drawn views) against ten tmux panes fed the same, per
# line that tmux kept (it drops a tenth of its limit at a time), for plain
# text and for coloured `ls -l`; then the shown view fed over SSH from a
# temporary sshd against `ssh -tt host` writing into a pipe that the bench
# reads (both signed in as the plain bench account, each on a connection
# kept open over the rounds, timed from the `cat` typed at the shell's
# prompt until the file's end has come out of the connection), with the
# main thread's longest and 99th percentile turns (by how late they made a
# timer due every millisecond), the key-to-drawn-echo time and the time
# from a Ctrl-C during a flood until the prompt is drawn. The longest step
# of the drawn item fed directly is one 32 KiB feed and one pass of the
# event loop.
# Prints each figure with its reference and their ratio. Size:
# OTTAVEL_BENCH_MB (100); rounds: OTTAVEL_BENCH_ROUNDS (5). The window is
# offscreen unless QT_QPA_PLATFORM says otherwise; with a display that has
# OpenGL (Xvfb's software GL will do), QT_QPA_PLATFORM=xcb and
# OTTAVEL_BENCH_GPU=1 time the GPU renderer. Needs root (sshd, the account)
# and a build (scripts/test or scripts/run make one).
source "$(dirname "$0")/lib/bench.sh"
ottavel_bench_account
ottavel_bench ottavel_terminal_tests 'TerminalThroughputBench.DISABLED_*'
