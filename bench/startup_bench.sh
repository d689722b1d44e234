#!/usr/bin/env bash
# Starts the app and a bare Qt Quick window of the same size one after the
# other, several rounds, each in a home and XDG folders of its own made for
# that start (so the app starts as a new user's would), and reads from each
# the start-up probe's line: the time from the program's start to its first
# frame, and its resident memory after two idle seconds. Prints the median
# and range of both for each program and the app's figures against the bare
# window's (time as a ratio, memory as a difference), first with the
# offscreen platform, then in a private Xvfb. Both run inside one private
# D-Bus session with an unlocked keyring, as on a desktop. Rounds:
# OTTAVEL_BENCH_ROUNDS (9). Needs a build (scripts/test or scripts/run make
# one).
source "$(dirname "$0")/lib/bench.sh"
source "$OTTAVEL_ROOT/scripts/lib/secret-service.sh"
rounds=${OTTAVEL_BENCH_ROUNDS:-9}
app=$OTTAVEL_BUILD/src/ottavel
reference=$OTTAVEL_BUILD/tests/ottavel_startup_reference
ottavel_bench_build ottavel ottavel_startup_reference

# startup_once PROGRAM: one start in fresh folders; prints "MICROSECONDS KIB".
# What the program writes to stderr is shown; a QML warning or error there
# (a .qml file's, or a component that did not load) fails the start, and so
# does a program that exits with a failure or by a signal, or that leaves a
# core dump in the folder it ran in (its fresh home): a start that crashed
# on its way out has no figure.
startup_once() {
    local home line errors status=0 cores
    home=$(mktemp -d)
    mkdir -m 700 "$home/runtime"
    (
        cd "$home"
        exec env -u XDG_CONFIG_DIRS HOME="$home" XDG_CONFIG_HOME="$home/.config" \
            XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
            XDG_RUNTIME_DIR="$home/runtime" OTTAVEL_STARTUP_PROBE="$(date +%s%N)" "$1" >"$home/stdout" 2>"$home/stderr"
    ) || status=$?
    line=$(grep '^startup-probe ' "$home/stdout" || true)
    errors=$(cat "$home/stderr")
    cores=$(find "$home" -maxdepth 1 -name 'core*' -printf ' %f')
    rm -rf "$home"
    if [ -n "$errors" ]; then
        printf '%s wrote to stderr:\n%s\n' "$1" "$errors" >&2
        if grep -q '\.qml\|^qrc:\|^QML\|^QQml' <<<"$errors"; then
            echo "$1 logged QML warnings or errors at start-up" >&2
            return 1
        fi
    fi
    if ((status > 128)); then
        echo "$1 was ended by signal $((status - 128)) (exit status $status)" >&2
        return 1
    elif ((status != 0)); then
        echo "$1 failed with exit status $status" >&2
        return 1
    fi
    if [ -n "$cores" ]; then
        echo "$1 left a core dump:$cores" >&2
        return 1
    fi
    [[ $line =~ first-frame-us=([0-9]+)\ idle-rss-kib=([0-9]+) ]] || {
        echo "$1 printed no start-up figures" >&2
        return 1
    }
    echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
}

# spread VALUES...: "MEDIAN MIN MAX".
spread() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
        print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], v[NR] }'
}

# summary VALUES...: "median (min-max)".
summary() {
    spread "$@" | awk '{ printf "%.1f (%.1f-%.1f)", $1, $2, $3 }'
}

median() {
    spread "$@" | awk '{ print $1 }'
}

# compare PLATFORM: the rounds on one platform, alternating which starts
# first, and their figures.
compare() {
    local app_ms=() app_mib=() ref_ms=() ref_mib=() i first second figures
    for ((i = 0; i < rounds; i++)); do
        if ((i % 2)); then first=$app second=$reference; else first=$reference second=$app; fi
        for program in "$first" "$second"; do
            figures=($(startup_once "$program")) || {
                echo "$1: $([[ $program == "$app" ]] && echo "the app" || echo "the bare window") failed in round" \
                    "$((i + 1)) of $rounds: no figures" >&2
                return 1
            }
            if [[ $program == "$app" ]]; then
                app_ms+=("$(awk "BEGIN { print ${figures[0]} / 1000 }")")
                app_mib+=("$(awk "BEGIN { print ${figures[1]} / 1024 }")")
            else
                ref_ms+=("$(awk "BEGIN { print ${figures[0]} / 1000 }")")
                ref_mib+=("$(awk "BEGIN { print ${figures[1]} / 1024 }")")
            fi
        done
    done
    local ratios=() extra=()
    for ((i = 0; i < rounds; i++)); do
        ratios+=("$(awk "BEGIN { print ${app_ms[i]} / ${ref_ms[i]} }")")
        extra+=("$(awk "BEGIN { print ${app_mib[i]} - ${ref_mib[i]} }")")
    done
    echo "$1, $rounds rounds, median (range):"
    echo "  first frame: app $(summary "${app_ms[@]}") ms, bare window $(summary "${ref_ms[@]}") ms"
    echo "  idle memory: app $(summary "${app_mib[@]}") MiB, bare window $(summary "${ref_mib[@]}") MiB"
    awk -v t="$(median "${app_ms[@]}")" -v rt="$(median "${ref_ms[@]}")" \
        -v m="$(median "${app_mib[@]}")" -v rm="$(median "${ref_mib[@]}")" 'BEGIN {
        printf "  app against bare window: %.2fx the time to first frame, %+.1f MiB idle\n", t / rt, m - rm }'
    echo "  per round: time ratio $(summary "${ratios[@]}"), extra MiB $(summary "${extra[@]}")"
}

# in_xvfb COMMAND...: runs the command with a private X server of its own.
in_xvfb() {
    local work xvfb status=0
    work=$(mktemp -d)
    Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$work/display" ]; then
        echo "Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        kill "$xvfb" 2>/dev/null
        return 1
    fi
    DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb "$@" || status=$?
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null
    rm -rf "$work"
    return "$status"
}

run_all() {
    ottavel_bench_load before
    (
        unset DISPLAY
        export QT_QPA_PLATFORM=offscreen
        compare offscreen
    )
    in_xvfb compare "Xvfb (xcb)"
    ottavel_bench_load after
}

# The private session's shell runs them.
export app reference rounds
export -f startup_once spread summary median compare in_xvfb run_all ottavel_bench_load
ottavel_with_secret_service bash -euo pipefail -c run_all
