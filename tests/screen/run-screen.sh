#!/usr/bin/env bash
# Runs one screen check: a private session bus, then the check, which starts its own virtual
# display (and openbox in the wm mode), the stand-in host and TickSieve through screen_start.
#   run-screen.sh nowm|wm <check file> <screenshot folder>
# Needs SCREEN_HOST, SCREEN_PROGRAM, SCREEN_TOOL and SCREEN_PLUGINS in the environment (CTest sets
# them). Exit 77 (skipped) when a tool it needs is missing.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ -z "${SCREEN_INNER:-}" ]]; then
    for tool in dbus-run-session Xvfb xwininfo xdotool xprop; do
        command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
    done
    if [[ $1 == wm ]] && ! command -v openbox >/dev/null; then
        echo "SKIPPED: openbox is not installed"; exit 77
    fi
    work=$(mktemp -d /tmp/ticksieve-screen.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    # The output goes through a file, not a pipe: a process the session bus started for the programs (the
    # accessibility bus's launcher, say) may keep a pipe open after the bus has gone, and the check would wait
    # for it to close.
    SCREEN_INNER=1 SCREEN_WORK=$work dbus-run-session -- "$0" "$@" >"$work/output" 2>&1
    status=$?
    grep -v 'Failed to set fd limit' "$work/output"
    exit "$status"
fi

export SCREEN_MODE=$1 SCREEN_SHOTS=$3
check=$2
rm -rf "$SCREEN_SHOTS"
mkdir -p "$SCREEN_SHOTS" "$SCREEN_WORK/config" "$SCREEN_WORK/etc" "$SCREEN_WORK/run"
chmod 700 "$SCREEN_WORK/run"
export XDG_CONFIG_HOME=$SCREEN_WORK/config XDG_CONFIG_DIRS=$SCREEN_WORK/etc XDG_RUNTIME_DIR=$SCREEN_WORK/run
unset QT_QPA_PLATFORM DISPLAY

# shellcheck source=lib.sh
source "$here/lib.sh"
trap screen_stop EXIT
# shellcheck disable=SC1090
source "$check"
screen_stop
echo "screenshots: $SCREEN_SHOTS"
((screen_failures == 0)) && echo "PASS" || echo "$screen_failures failure(s)"
((screen_failures == 0))
