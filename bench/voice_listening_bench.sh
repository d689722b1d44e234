#!/usr/bin/env bash
# The app's CPU while the voice sheet listens (PocketSphinx hearing a
# dictation played into the tests' private sound server) against the
# recogniser alone: the same engine capturing the same microphone and
# hearing the same dictation with the window hidden, measured in turns in
# the same run, each side 5 s a round. Prints the whole process's share of
# one core for both and their ratio, and each side's share outside the
# recogniser's own thread and in it. The sheet is shown in a window of
# 1280x800 in a private Xvfb (the real-window tests' own), where Qt Quick
# renders in software (Mesa's llvmpipe) as on a machine without a GPU.
# Needs a build (scripts/test or scripts/run make one). Rounds:
# OTTAVEL_BENCH_ROUNDS (5).
source "$(dirname "$0")/lib/bench.sh"
if [ -z "${OTTAVEL_BENCH_IN_XVFB:-}" ]; then
    exec bash "$OTTAVEL_ROOT/tests/window/run-in-x11.sh" env OTTAVEL_BENCH_IN_XVFB=1 bash "$0" "$@"
fi
ottavel_bench ottavel_voice_tests 'ListeningBench.DISABLED_*'
