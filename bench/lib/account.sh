# Sourced by bench/lib/bench.sh: the plain account that benchmarks sign in
# as, on both sides, so that a login runs a fresh account's start-up files
# and not those of whoever runs the bench (root's may load a language
# manager or more).
#
# ottavel_bench_account: makes sure the account "ottavel-bench" exists (made
# here, marked by its comment, with a home of its own and /bin/bash, no
# password: it signs in with the bench server's key) and names it to the
# bench in OTTAVEL_BENCH_USER. Root is needed to make it and to start the
# bench's sshd; without root, or without the account, the bench stops here.

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/marked-account.sh"

OTTAVEL_BENCH_ACCOUNT=ottavel-bench
OTTAVEL_BENCH_ACCOUNT_COMMENT="Ottavel bench account"

ottavel_bench_account() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "This bench needs root: it starts sshd and makes the account it signs in as." >&2
        exit 1
    fi
    ottavel_marked_account "$OTTAVEL_BENCH_ACCOUNT" "$OTTAVEL_BENCH_ACCOUNT_COMMENT" "the bench cannot run" ||
        exit 1
    export OTTAVEL_BENCH_USER=$OTTAVEL_BENCH_ACCOUNT
}
