#!/usr/bin/env bash
# Runs a command against a Secret Service of its own: a throwaway D-Bus session bus with
# gnome-keyring unlocked on it, in a throwaway home, so that no real keyring is touched.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data"
# The store's tests forget keys: they run only where this says the keyring is a throwaway one.
export VELMORO_THROWAWAY_KEYRING=1
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
exec dbus-run-session -- bash -c '
    printf "test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@"' keyring "$@"
