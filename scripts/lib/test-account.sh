# Sourced by scripts/test: gives the password-login tests a local account.
#
# When running as root, makes sure the account "ottavel-test" exists (created
# here, marked by its comment, with a home and /bin/bash) and gives it a
# password generated for this run only. The name and the password reach the
# tests through OTTAVEL_TEST_USER and OTTAVEL_TEST_PASSWORD. The password is
# never printed. An account of that name that this script did not create is
# left alone. Whatever goes wrong, the run goes on and the password tests
# skip, saying why.

source "$(dirname "${BASH_SOURCE[0]}")/marked-account.sh"

OTTAVEL_TEST_ACCOUNT=ottavel-test
OTTAVEL_TEST_ACCOUNT_COMMENT="Ottavel test account"

ottavel_prepare_test_account() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "Not running as root: password-login tests will skip." >&2
        return 0
    fi
    ottavel_marked_account "$OTTAVEL_TEST_ACCOUNT" "$OTTAVEL_TEST_ACCOUNT_COMMENT" \
        "password-login tests will skip" || return 0
    local password
    password=$(head -c 24 /dev/urandom | base64 | tr -d '/+=')
    # chpasswd reads from standard input, so the password never shows up in
    # the process list.
    if ! printf '%s:%s\n' "$OTTAVEL_TEST_ACCOUNT" "$password" | chpasswd; then
        echo "Could not set a password for $OTTAVEL_TEST_ACCOUNT: password-login tests will skip." >&2
        return 0
    fi
    export OTTAVEL_TEST_USER="$OTTAVEL_TEST_ACCOUNT"
    export OTTAVEL_TEST_PASSWORD="$password"
}
