#!/usr/bin/env bash
# Runs a test program in real X11 windows: a private Xvfb on a display that
# Xvfb picks itself (several checkouts test at once), the xcb platform, and
# xdotool for the pointer. Exits 77 (a skip to ctest), saying why, only where
# no X server can start here.
set -uo pipefail

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed, so no real window can be tested" >&2
        exit 77
    fi
done

work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "SKIPPED: no X server could start:" >&2
    cat "$work/xvfb.log" >&2
    exit 77
fi

export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
"$@"
