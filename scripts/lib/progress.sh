# Quiet set-up output, sourced by common.sh: a short line per stage on the
# terminal, and everything the tools print in one log file, which is named
# (with its last lines) when a stage fails.
#
#   OTTAVEL_LOG   the log file (default: <build folder>/setup.log, started
#                 afresh by each run of a script)

ottavel_start_log() {
    OTTAVEL_LOG=${OTTAVEL_LOG:-$OTTAVEL_BUILD/setup.log}
    mkdir -p "$(dirname "$OTTAVEL_LOG")"
    : >"$OTTAVEL_LOG"
}

ottavel_say() {
    printf '%s\n' "$*"
}

ottavel_log_header() {
    printf '\n==== %s: %s\n' "$1" "$(date '+%F %T')" >>"$OTTAVEL_LOG"
}

ottavel_failed() {
    {
        printf '%s failed. The last lines of the log:\n' "$1"
        tail -n 40 "$OTTAVEL_LOG" | sed 's/^/    /'
        printf 'The full log is %s\n' "$OTTAVEL_LOG"
    } >&2
    exit 1
}

# Runs a command with its output in the log; on failure says so and stops.
ottavel_logged() {
    local what=$1
    shift
    ottavel_log_header "$what"
    "$@" >>"$OTTAVEL_LOG" 2>&1 || ottavel_failed "$what"
}

# Reads a Ninja build's output and shows its "[done/total]" count: redrawn in
# place on a terminal, every quarter of the way otherwise (a CI log).
ottavel_build_progress() {
    local what=$1 line count=0 total=0 shown=0
    local tty=0
    [ -t 1 ] && tty=1
    while IFS= read -r line; do
        [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
        count=${BASH_REMATCH[1]}
        total=${BASH_REMATCH[2]}
        if [ "$tty" -eq 1 ]; then
            printf '\rBuild (%s): %d/%d' "$what" "$count" "$total"
        elif [ $((count * 4 / total)) -gt "$shown" ]; then
            shown=$((count * 4 / total))
            printf 'Build (%s): %d/%d\n' "$what" "$count" "$total"
        fi
    done
    if [ "$tty" -eq 1 ]; then
        [ "$total" -gt 0 ] && printf '\n'
    fi
    if [ "$total" -eq 0 ]; then
        printf 'Build (%s): up to date\n' "$what"
    fi
}
