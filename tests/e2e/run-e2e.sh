#!/usr/bin/env bash
# End-to-end test of TickSieve with the stand-in host on a virtual display and a private
# session bus, with or without a window manager.
#   run-e2e.sh nowm|wm <broker-standin> <ticksieve> <in-process test> <window-system test> [screenshot file]
# Exit 77 (skipped) when a tool it needs is missing.
set -uo pipefail
mode=$1 host=$2 program=$3 inprocess=$4 windowing=$5 screenshot=${6:-}

if [[ -z "${E2E_INNER:-}" ]]; then
    for tool in dbus-run-session xvfb-run xwininfo xdotool xprop; do
        command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
    done
    if [[ $mode == wm ]] && ! command -v openbox >/dev/null; then
        echo "SKIPPED: openbox is not installed"; exit 77
    fi
    work=$(mktemp -d /tmp/ticksieve-e2e.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    E2E_INNER=1 E2E_WORK=$work dbus-run-session -- \
        xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp -noreset" "$0" "$@" 2>&1 | grep --line-buffered -v 'Failed to set fd limit'
    exit "${PIPESTATUS[0]}"
fi

work=$E2E_WORK
mkdir -p "$work/config" "$work/etc" "$work/run"
chmod 700 "$work/run"
export XDG_CONFIG_HOME=$work/config XDG_CONFIG_DIRS=$work/etc XDG_RUNTIME_DIR=$work/run
unset QT_QPA_PLATFORM
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
now_ms() { date +%s%3N; }
# wait_for <timeout ms> <command...>: polls every 50 ms.
wait_for() {
    local limit=$1; shift
    local start; start=$(now_ms)
    while ! "$@" >/dev/null 2>&1; do
        (( $(now_ms) - start > limit )) && return 1
        sleep 0.05
    done
}
host_on_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:Broker.Application | grep -q 'boolean true'
}
host_call() { dbus-send --session --print-reply --dest=Broker.Application /Application "Broker.Application.$1" "${@:2}"; }
start_host() {
    "$host" --database "$1" &
    host_pid=$!
    wait_for 10000 host_on_bus || { fail "the host did not come up on the bus"; exit 1; }
    wait_for 5000 xdotool search --name '^AmiBroker stand-in' || fail "the host window did not appear"
}
host_window() { xdotool search --name '^AmiBroker stand-in' | head -1; }
docked() { xwininfo -children -id "$(host_window)" | grep -q '"TickSieve"'; }

if [[ $mode == wm ]]; then
    openbox --sm-disable >/dev/null 2>&1 &
    wait_for 5000 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"
fi

echo "== the \"U\" job takes TickSieve off the host's Tools menu"
for tool in "Editor=/bin/true" "TickSieve=$program" "Charts=/bin/false"; do "$host" --register-tool "$tool"; done
"$program" U || fail "\"U\" ended with an error"
tools=$(sed -n '/^\[SOFTWARE\\TJP\\Broker\\Custom Tools\]/,/^\[/p' "$work/config/ticksieve/registry.ini")
grep -q '^Count=dword:2$' <<<"$tools" && grep -q '^1Name=text:Charts$' <<<"$tools" && grep -q '^0Name=text:Editor$' <<<"$tools" \
    && echo "Tools menu: TickSieve removed, Charts moved up" || fail "the Tools list after \"U\": $tools"

echo "== the window system ($mode)"
"$windowing" || fail "the window-system test failed"

echo "== no host: TickSieve says so and ends ($mode)"
"$program" &
program_pid=$!
if wait_for 5000 xdotool search --onlyvisible --name '^TickSieve$'; then
    sleep 0.3
    box=$(xdotool search --onlyvisible --name '^TickSieve$' | head -1)
    if [[ $mode == wm ]]; then xdotool windowactivate --sync "$box"; else xdotool windowfocus "$box"; fi
    sleep 0.2
    xdotool key Return
    if wait_for 3000 sh -c "! kill -0 $program_pid"; then
        wait "$program_pid"; rc=$?
        (( rc == 1 )) && echo "ended after the message" || fail "TickSieve without a host ended with code $rc"
    else
        fail "TickSieve without a host did not end"; kill "$program_pid"
    fi
else
    fail "no message without a host"; kill "$program_pid"
fi
[[ ! -f $work/config/ticksieve/registry.ini ]] || grep -q '^ApplyTo=text:0' "$work/config/ticksieve/registry.ini" \
    || fail "the closing steps did not save the options"

echo "== the program: docking, database switch, host closing ($mode)"
start_host "$work/db1"
"$host" --database "$work/second" >/dev/null 2>&1; rc=$?
(( rc == 3 )) && echo "a second host refuses to start" || fail "a second host ended with code $rc"
"$program" &
program_pid=$!
wait_for 10000 docked && echo "docked into the host window" || fail "TickSieve is not a child of the host's window"
# The docked window fills the client area the host publishes, and follows it when the host is resized.
client_area() { xprop -id "$(host_window)" _TICKSIEVE_CLIENT_AREA | sed -n 's/.*= \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\3x\4+\1+\2/p'; }
docked_geometry() { xwininfo -children -id "$(host_window)" | sed -n 's/.*"TickSieve".*  \([0-9]*x[0-9]*+[0-9]*+[0-9]*\)  .*/\1/p'; }
fills_client_area() { [[ -n $(client_area) && $(client_area) == "$(docked_geometry)" ]]; }
wait_for 3000 fills_client_area && echo "fills the host's client area $(client_area)" \
    || fail "docked at $(docked_geometry), the host's client area is $(client_area)"
xdotool windowsize "$(host_window)" 1024 740
wait_for 3000 fills_client_area && echo "after the host's resize: $(client_area)" \
    || fail "after the host's resize docked at $(docked_geometry), the host's client area is $(client_area)"

start=$(now_ms)
host_call LoadDatabase string:"$work/db2" >/dev/null
# The watch looks once a second; only the outcome is checked, as a loaded machine may take longer.
if wait_for 15000 test -f "$work/db2/tempFilter.txt"; then
    echo "database switch seen after $(( $(now_ms) - start )) ms"
    [[ -f $work/db1/tempFilter.txt ]] || fail "the old database's filter list was not kept"
else
    fail "the new database's filter list did not appear"
fi

host_call Quit >/dev/null
start=$(now_ms)
if wait_for 15000 sh -c "! kill -0 $program_pid"; then
    echo "TickSieve ended $(( $(now_ms) - start )) ms after the host closed"
    wait "$program_pid"; rc=$?
    (( rc == 0 )) || fail "TickSieve ended with code $rc"
else
    fail "TickSieve still runs 15 s after the host closed"
    kill "$program_pid"
fi
grep -A4 -F '[SOFTWARE\ZNT\TickSieve\Settings]' "$work/config/ticksieve/registry.ini" | grep -q '^ApplyTo=text:0' \
    || fail "the analysis options were not saved"
wait "$host_pid" 2>/dev/null

echo "== in process: a run through the widgets, a database switch, a hung host ($mode)"
start_host "$work/db3"
E2E_HOST_PID=$host_pid E2E_SCREENSHOT=$screenshot "$inprocess" || fail "the in-process test failed"
kill -CONT "$host_pid" 2>/dev/null
kill "$host_pid" 2>/dev/null
wait "$host_pid" 2>/dev/null

[[ -n $screenshot && -f $screenshot ]] && echo "screenshot: $screenshot"
(( failures == 0 )) && echo "PASS" || echo "$failures failure(s)"
(( failures == 0 ))
