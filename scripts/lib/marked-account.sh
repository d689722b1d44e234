# Sourced by the scripts that give tests and benches a local account of
# their own.
#
# ottavel_marked_account NAME COMMENT CONSEQUENCE: makes sure the account
# NAME exists as these scripts make it: created here with a home of its own
# (from /etc/skel, so its start-up files are a fresh account's) and
# /bin/bash, and marked by COMMENT. Its password is "*", none at all, where
# useradd's default "!" would lock it and sshd turns locked accounts away
# whatever the key. An account of that name that these scripts did not make
# is left alone. Says why and CONSEQUENCE, and fails, when there is no such
# account. Needs root.
ottavel_marked_account() {
    local name=$1 comment=$2 consequence=$3
    if ! getent passwd "$name" >/dev/null; then
        if ! useradd --create-home --shell /bin/bash --password '*' --comment "$comment" "$name"; then
            echo "Could not create $name: $consequence." >&2
            return 1
        fi
    elif [ "$(getent passwd "$name" | cut -d: -f5)" != "$comment" ]; then
        echo "An account named $name exists that these scripts did not create: $consequence." >&2
        return 1
    fi
}
