# Runs a command against a Secret Service of its own: a private D-Bus session
# with a fresh gnome-keyring, unlocked with a password made up for this run
# and never written down. The keyring's files live in a temporary folder that
# goes away afterwards, so the person's own keyring is never touched.
# OTTAVEL_TEST_SECRET_SERVICE tells the tests they are inside such a session.
#
#   ottavel_with_secret_service COMMAND [ARGS...]
#
# ottavel_with_own_keyring does the same over the person's own keyring
# files, unlocked with a password typed at the terminal, for a machine
# without a desktop session.

# gnome-keyring-daemon --unlock returns before the daemon owns its bus name.
# A call made before then has D-Bus start another daemon, one with no
# unlocked keyring, so nothing may use the keyring until the unlocked one
# answers. Waits for that (at most 30 s); fails when it does not come.
ottavel_wait_for_secret_service() {
    local _
    for _ in $(seq 300); do
        [[ $(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets) == *true* ]] && return 0
        sleep 0.1
    done
    return 1
}

ottavel_with_secret_service() {
    if [ -n "${OTTAVEL_TEST_SECRET_SERVICE:-}" ]; then
        "$@"
        return
    fi
    local keyring_home status=0
    keyring_home=$(mktemp -d)
    mkdir -m 700 "$keyring_home/data" "$keyring_home/runtime"
    export -f ottavel_wait_for_secret_service
    OTTAVEL_KEYRING_HOME=$keyring_home dbus-run-session -- bash -c '
        set -euo pipefail
        # The password goes from the random source straight into the daemon.
        head -c 32 /dev/urandom | od -An -tx1 | tr -d " \n" |
            XDG_DATA_HOME="$OTTAVEL_KEYRING_HOME/data" XDG_RUNTIME_DIR="$OTTAVEL_KEYRING_HOME/runtime" \
            gnome-keyring-daemon --unlock --components=secrets >/dev/null
        unset OTTAVEL_KEYRING_HOME
        ottavel_wait_for_secret_service || { echo "The test keyring did not start." >&2; exit 1; }
        export OTTAVEL_TEST_SECRET_SERVICE=1
        exec "$@"
    ' ottavel-secret-service "$@" || status=$?
    rm -rf "$keyring_home"
    return "$status"
}

ottavel_with_own_keyring() {
    export -f ottavel_wait_for_secret_service
    dbus-run-session -- bash -c '
        set -uo pipefail
        read -rsp "Keyring password (a new keyring takes it as its own): " password
        echo
        printf %s "$password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
        unset password
        ottavel_wait_for_secret_service || { echo "The keyring did not start." >&2; exit 1; }
        exec "$@"
    ' ottavel-own-keyring "$@"
}
