#!/bin/sh
# Runs a test in a D-Bus session of its own, in temporary folders, so that it
# never sees the user's real credential store:
#   store  a Secret Service (GNOME Keyring) whose keyring is created and
#          unlocked with a test password;
#   stall  no Secret Service started: the test itself takes the service's name
#          and never answers, as a store locked behind a prompt does.
# Usage: private-secret-service.sh store|stall TEST [ARGS...]
set -eu
mode=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/run" "$tmp/data" "$tmp/home"
export XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/data" HOME="$tmp/home"
# A KDE session would send the store to KWallet.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
status=0
if [ "$mode" = store ]; then
  dbus-run-session -- sh -c 'printf "nconfig-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 && exec "$@"' \
    sh "$@" || status=$?
else
  dbus-run-session -- "$@" || status=$?
fi
exit $status
