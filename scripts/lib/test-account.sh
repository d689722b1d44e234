# Sourced by scripts/test: gives the tests a local account of their own to
# sign in as, so that no login ever runs the start-up files of whoever runs
# the tests (root's may start a language manager, or wait on its lock).
#
# When running as root, makes sure the account "ottavel-test" exists (created
# here, marked by its comment, with a home from /etc/skel and /bin/bash). It
# signs in by key only: tests of password logins make accounts of their own,
# each with its own password, so that runs side by side never change another
# run's password. Its name reaches the tests through OTTAVEL_TEST_USER. An
# account of that name that this script did not create is left alone.
# Whatever goes wrong, the run goes on and the tests that need what is
# missing skip, saying why.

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
    # Earlier runs gave it a password; none is needed now.
    usermod --password '*' "$OTTAVEL_TEST_ACCOUNT" || true
    export OTTAVEL_TEST_USER="$OTTAVEL_TEST_ACCOUNT"
}
