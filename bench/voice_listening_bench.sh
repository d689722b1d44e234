#!/usr/bin/env bash
# The app's CPU while the voice sheet listens (PocketSphinx hearing a
# dictation played into the tests' private sound server) against the same
# sheet open and idle, measured in turns in the same run, each side 5 s a
# round: the whole process's share of one core for both, their ratio, and
# what listening costs beside the recogniser's own thread. The sheet is
# shown in a window of 1280x800 in a private Xvfb of this script's, where
# Qt Quick renders in software (Mesa's llvmpipe) as on a machine without a
# GPU. Needs a build (scripts/test or scripts/run make one). Rounds:
# OTTAVEL_BENCH_ROUNDS (5).
source "$(dirname "$0")/lib/bench.sh"

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
ottavel_bench ottavel_voice_tests 'ListeningBench.DISABLED_*'
