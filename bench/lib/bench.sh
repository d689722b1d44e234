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
set -euo pipefail
OTTAVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OTTAVEL_BUILD=${OTTAVEL_BUILD:-$OTTAVEL_ROOT/build}
source "$OTTAVEL_ROOT/bench/lib/account.sh"

ottavel_bench_load() {
    echo "load average $1: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes; $(nproc) cores)"
}

ottavel_bench() {
    local program=$1 filter=$2
    cmake --build "$OTTAVEL_BUILD" --target "$program" >/dev/null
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
