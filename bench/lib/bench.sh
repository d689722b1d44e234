# Sourced by every script in bench/: builds the test program that holds a
# benchmark (a disabled test, which ctest never runs) and runs it.
#
# ottavel_bench PROGRAM FILTER: builds tests/PROGRAM, runs its disabled
# tests matching FILTER and prints their figures between the machine's load
# average before and after: on a shared machine a figure means little
# without it. The window platform is offscreen unless QT_QPA_PLATFORM says
# otherwise. Fails when the bench did, keeping its failure lines.
#
# Each bench prints the median and range of several rounds:
# OTTAVEL_BENCH_ROUNDS sets how many. A bench that signs in to a server
# calls ottavel_bench_account (bench/lib/account.sh) first.
#
# One bench at a time runs from a build folder: each builds there, and two
# measuring at once would each slow the other. A bench that finds another
# one running says so and waits until it has finished.
set -euo pipefail
OTTAVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OTTAVEL_BUILD=${OTTAVEL_BUILD:-$OTTAVEL_ROOT/build}
source "$OTTAVEL_ROOT/bench/lib/account.sh"

# Runs the bench script again holding a lock on the build folder (flock),
# which only the flock process holds: nothing the bench starts (a server
# that outlives it) keeps it.
ottavel_bench_lock_build() {
    [ "${OTTAVEL_BENCH_LOCKED:-}" = "$OTTAVEL_BUILD" ] && return 0
    if [ ! -d "$OTTAVEL_BUILD" ]; then
        echo "No build in $OTTAVEL_BUILD: scripts/test or scripts/run make one." >&2
        exit 1
    fi
    if ! flock --nonblock "$OTTAVEL_BUILD" true; then
        echo "Another bench runs from $OTTAVEL_BUILD; this one starts when it has finished." >&2
    fi
    OTTAVEL_BENCH_LOCKED=$OTTAVEL_BUILD exec flock --close "$OTTAVEL_BUILD" bash "$0" "$@"
}
ottavel_bench_lock_build "$@"

# The load average is the whole machine's, whatever cores the bench is
# kept to (taskset): both are named.
ottavel_bench_load() {
    local cores="the machine's $(nproc --all) cores"
    if [ "$(nproc)" -ne "$(nproc --all)" ]; then
        cores+="; this bench runs on $(nproc) of them: $(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)"
    fi
    echo "load average $1: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes, over $cores)"
}

# ottavel_bench_quietly WHAT COMMAND...: runs the command with its output in
# a log of its own, shown only when it fails: then from the build's first
# failed step (ninja's "FAILED:" line, the compiler's errors under it), else
# the log's last lines, and the bench stops with the command's status.
ottavel_bench_quietly() {
    local what=$1 log status=0
    shift
    log=$(mktemp)
    "$@" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "$what failed (exit status $status):" >&2
        if grep -q '^FAILED: ' "$log"; then
            sed -n '/^FAILED: /,$p' "$log" | head -n 80 >&2
        else
            tail -n 40 "$log" >&2
        fi
    fi
    rm -f "$log"
    [ "$status" -eq 0 ] || exit "$status"
}

# Builds the targets named, OTTAVEL_JOBS compile jobs at once (every core
# when unset), as scripts/test does.
ottavel_bench_build() {
    ottavel_bench_quietly "Building $*" \
        cmake --build "$OTTAVEL_BUILD" --parallel "${OTTAVEL_JOBS:-$(nproc)}" --target "$@"
}

ottavel_bench() {
    local program=$1 filter=$2
    ottavel_bench_build "$program"
    ottavel_bench_load before
    local status
    # GoogleTest's own progress lines go; its failure lines stay.
    set +e
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$OTTAVEL_BUILD/tests/$program" \
        --gtest_also_run_disabled_tests --gtest_filter="$filter" |
        grep -v '^\[==========\]\|^\[----------\]\|^\[ RUN      \]\|^\[       OK \]\|^\[  PASSED  \]\|^Note:\|^$'
    status=${PIPESTATUS[0]}
    set -e
    ottavel_bench_load after
    return "$status"
}
