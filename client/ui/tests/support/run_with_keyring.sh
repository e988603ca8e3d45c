#!/bin/sh
# Runs one test program on a private session bus with its own unlocked Secret Service, in a fresh
# home folder, so the test never sees or changes the user's own keyring.
# Usage: run_with_keyring.sh PROGRAM [ARGS...]
set -eu
if [ -z "${HALVANE_KEYRING_INSIDE:-}" ]; then
    HALVANE_KEYRING_INSIDE=1 exec dbus-run-session -- "$0" "$@"
fi

home=$(mktemp -d)
keyring=""
cleanup() {
    [ -n "$keyring" ] && kill "$keyring" 2>/dev/null && wait "$keyring" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT INT TERM
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

printf 'test-keyring-password' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
# The daemon announces itself by taking its bus name; wait for exactly that.
gdbus wait --session --timeout 20 org.freedesktop.secrets

"$@"
