# Sourced by scripts/test: gives the tests a local account of their own to
# sign in as, so that no login ever runs the start-up files of whoever runs
# the tests (root's may start a language manager, or wait on its lock).
#
# When running as root, makes sure the account "ottavel-test" exists (created
# here, marked by its comment, with a home from /etc/skel and /bin/bash) and
# gives it a password generated for this run only. The name reaches the
# tests through OTTAVEL_TEST_USER, the password through
# OTTAVEL_TEST_PASSWORD; the password is never printed. An account of that
# name that this script did not create is left alone. Whatever goes wrong,
# the run goes on and the tests that need what is missing skip, saying why.

source "$(dirname "${BASH_SOURCE[0]}")/marked-account.sh"

OTTAVEL_TEST_ACCOUNT=ottavel-test
OTTAVEL_TEST_ACCOUNT_COMMENT="Ottavel test account"

ottavel_prepare_test_account() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "Not running as root: the tests that sign in to a test sshd will skip." >&2
        return 0
    fi
    ottavel_marked_account "$OTTAVEL_TEST_ACCOUNT" "$OTTAVEL_TEST_ACCOUNT_COMMENT" \
        "the tests that sign in to a test sshd will skip" || return 0
    export OTTAVEL_TEST_USER="$OTTAVEL_TEST_ACCOUNT"
    local password
    password=$(head -c 24 /dev/urandom | base64 | tr -d '/+=')
    # chpasswd reads from standard input, so the password never shows up in
    # the process list.
    if ! printf '%s:%s\n' "$OTTAVEL_TEST_ACCOUNT" "$password" | chpasswd; then
        echo "Could not set a password for $OTTAVEL_TEST_ACCOUNT: password-login tests will skip." >&2
        return 0
    fi
    export OTTAVEL_TEST_PASSWORD="$password"
}
