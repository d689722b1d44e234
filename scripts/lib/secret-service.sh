# Runs a command against a Secret Service of its own: a private D-Bus session
# with a fresh gnome-keyring, unlocked with a password made up for this run
# and never written down. The keyring's files live in a temporary folder that
# goes away afterwards, so the person's own keyring is never touched.
# OTTAVEL_TEST_SECRET_SERVICE tells the tests they are inside such a session.
#
#   ottavel_with_secret_service COMMAND [ARGS...]

ottavel_with_secret_service() {
    if [ -n "${OTTAVEL_TEST_SECRET_SERVICE:-}" ]; then
        "$@"
        return
    fi
    local keyring_home status=0
    keyring_home=$(mktemp -d)
    mkdir -m 700 "$keyring_home/data" "$keyring_home/runtime"
    OTTAVEL_KEYRING_HOME=$keyring_home dbus-run-session -- bash -c '
        set -euo pipefail
        # The password goes from the random source straight into the daemon.
        head -c 32 /dev/urandom | od -An -tx1 | tr -d " \n" |
            XDG_DATA_HOME="$OTTAVEL_KEYRING_HOME/data" XDG_RUNTIME_DIR="$OTTAVEL_KEYRING_HOME/runtime" \
            gnome-keyring-daemon --unlock --components=secrets >/dev/null
        unset OTTAVEL_KEYRING_HOME
        # The daemon returns before it owns its bus name. A call made before
        # then has D-Bus start another daemon, one with no unlocked keyring
        # that keeps its files in the home folder, so nothing runs until the
        # unlocked one answers (at most 30 s).
        answers() {
            [[ $(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets) == *true* ]]
        }
        for _ in $(seq 300); do
            answers && break
            sleep 0.1
        done
        answers || { echo "The test keyring did not start." >&2; exit 1; }
        export OTTAVEL_TEST_SECRET_SERVICE=1
        exec "$@"
    ' ottavel-secret-service "$@" || status=$?
    rm -rf "$keyring_home"
    return "$status"
}
