#!/usr/bin/env bash
# The steps of an ordinary user on the installed package, run by check-package-root.sh as the user
# "trader" on a private session bus: a virtual display with a window manager, TickSieve started
# from its menu entry (which starts the stand-in host), a screen built, run (the host lists rows),
# saved, opened again, and the "U" job. Input goes through XTest, the probe tells where the
# widgets are (see tests/screen/README.md).
set -uo pipefail
export SCREEN_MODE=wm SCREEN_WORK=/tmp/user-steps
mkdir -p "$SCREEN_WORK" && mkdir -m 700 -p /tmp/runtime-trader
export XDG_RUNTIME_DIR=/tmp/runtime-trader
# shellcheck source=../screen/lib.sh
source "$SCREEN_LIB"
trap screen_stop EXIT
data=$HOME/.local/share/ticksieve

export PROBE_SERVICE=org.ticksieve.ScreenProbe.TickSieve

# The display and the window manager, as a desktop session has them.
fifo=$SCREEN_WORK/displayfd
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
screen_xvfb_pid=$!
read -r -t 10 number <"$fifo" || { fail "Xvfb did not start"; exit 1; }
export DISPLAY=:$number
openbox --sm-disable >/dev/null 2>&1 &
screen_wm_pid=$!
wait_for 5000 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"

echo "== the menu entry \"TickSieve\" starts the host, then TickSieve docked in it"
entry=/usr/share/applications/ticksieve.desktop
command=$(sed -n 's/^Exec=//p' "$entry")
[[ $(sed -n 's/^Name=//p' "$entry") == TickSieve && -n $command ]] || fail "the menu entry $entry: $(cat "$entry")"
host_on_bus && fail "a host answers before the launcher ran"
start=$(now_ms)
QT_PLUGIN_PATH=$SCREEN_PLUGINS QT_QPA_GENERIC_PLUGINS=ticksieveprobe $command >"$SCREEN_WORK/launcher.log" 2>&1 &
screen_program_pid=$!
wait_for 60000 host_on_bus || { fail "no host came up: $(cat "$SCREEN_WORK/launcher.log")"; exit 1; }
wait_for 15000 docked || { fail "TickSieve did not dock into the host: $(cat "$SCREEN_WORK/launcher.log")"; exit 1; }
wait_for 5000 probe_ready || { fail "the probe in TickSieve does not answer"; exit 1; }
note "docked $(($(now_ms) - start)) ms after the menu entry was started"
screen_host_pid=$(pgrep -u "$(id -u)" -x broker-standin | head -1)
[[ -d $data/Data ]] && note "the host made its demo database in $data/Data" ||
    fail "the host's demo database is not in $data/Data"
settle 1
shot docked >/dev/null

echo "== a screen, run in the host"
choose cboIA1 "RSI"
choose cboCO "has been greater than"
click txtVal1
type_text 50
key Tab
formula=$(probe Text txtForumlae)
[[ $formula == *"RSIa( Close, 14 ) > 50"* ]] || fail "the formula box holds \"${formula%%$'\n'*}\""
click btnRun
rows() { PROBE_SERVICE=org.ticksieve.ScreenProbe.broker-standin probe Text resultSummary; }
host_lists_rows() { [[ $(rows) == [1-9]*" rows "* ]]; }
wait_for 30000 host_lists_rows || fail "the host lists no rows: \"$(rows)\", TickSieve: \"$(probe Text statusBar)\""
note "the host: $(rows)"
[[ -f $data/Formulas/Unnamed.afl ]] && note "the formula file is $data/Formulas/Unnamed.afl" ||
    fail "no formula file in $data/Formulas"
settle 1
shot ran >/dev/null
# Minimised on the scan, TickSieve is out of the way while the host's analysis window shows the
# rows; a click on the host (the right end of its status line) brings it back.
wait_for 3000 test -z "$(box frmMain)" || fail "TickSieve stayed in sight during the run"
read -r hx hy hw hh < <(xwininfo -id "$(host_window)" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print x, y, w, h}')
xdotool mousemove --sync $((hx + hw - 20)) $((hy + hh - 8)) click 1
wait_for 3000 test -n "$(box frmMain)" || fail "TickSieve did not come back when the host was clicked"
settle

echo "== saved, cleared, opened again"
key ctrl+s
wait_for 5000 test -n "$(box Text1)" || fail "the save window did not open"
click_item TreeView1 Explorations
click Text1
type_text "Oversold"
key Return
wait_for 5000 test -z "$(box frmOpenSave)" || { fail "the save window did not close"; key Escape; }
[[ -f $data/SIEVES ]] && grep -q Oversold "$data/SIEVES" && note "saved into $data/SIEVES" ||
    fail "the scan is not in $data/SIEVES"
click btnClearAll
[[ -z $(probe Text txtForumlae) ]] || fail "Clear All left a formula"
key ctrl+o
wait_for 5000 test -n "$(box TreeView1)" || fail "the open window did not open"
click_item TreeView1 Explorations
xdotool key Right
click_item TreeView1 "Oversold"
shot open-window >/dev/null
click btnOK
wait_for 5000 test -z "$(box frmOpenSave)" || { fail "the open window did not close"; key Escape; }
[[ $(probe Text txtForumlae) == "$formula" ]] || fail "the opened scan's formula is \"$(probe Text txtForumlae)\""
settle 1
shot opened >/dev/null

echo "== the \"U\" job takes TickSieve off the host's Tools menu"
store=$HOME/.config/ticksieve/registry.ini
grep -q '^0Name=text:TickSieve$' "$store" && note "the launcher put TickSieve on the host's Tools menu" ||
    fail "TickSieve is not on the host's Tools menu: $(grep Name= "$store")"
ticksieve U || fail "ticksieve U ended with $?"
grep -q 'Name=text:TickSieve$' "$store" && fail "ticksieve U left TickSieve on the Tools menu"
grep -q '^Count=dword:0$' "$store" && note "Tools menu empty again"

echo "== the \"I\" job works on the user's own library"
ticksieve I || fail "ticksieve I ended with $?"
backups=("$data"/SIEVE.*)
[[ -f ${backups[0]} ]] && note "its backup is ${backups[0]}" || fail "no backup of $data/SIEVES"
cmp -s "$data/SIEVES" "${backups[0]}" || fail "the library, already current, was changed"

screen_stop
((screen_failures == 0)) && echo "PASS" || echo "$screen_failures failure(s)"
((screen_failures == 0))
