#!/usr/bin/env bash
# TickSieve for Windows end to end under wine with its X11 driver on a virtual display (Xvfb),
# against the Win32 host double, driven with real input through XTest (xdotool):
#   run-wine-e2e.sh <Windows build folder> <work folder>     (WINEPREFIX: a fresh prefix of its own)
# 1. Started from the host's Tools menu, TickSieve finds the host, docks into its window, fills
#    the client area above the status bar and follows the host's size; closing the host ends it.
# 2. As a window of its own ("Window in taskbar"), a screen built with mouse and keyboard draws in
#    the formula box after each edit and runs: the formula file in the host's Formulas folder,
#    then the automation calls in order; closing the host ends TickSieve.
# 3. Docked again, the same screen built with real input in the docked window runs as well.
# 4. "U" takes TickSieve off the host's Tools menu in the registry.
# Screenshots are kept in <work folder>/screenshots (copied to <build>/screenshots/wine-e2e).
set -uo pipefail
build=$(realpath "$1")
work=$(realpath -m "$2")
mkdir -p "$work/screenshots"
: "${WINEPREFIX:?a wine prefix of its own}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
source "$(dirname "$0")/wine-test-lib.sh"

xvfb=
finish() {
    wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w 2>/dev/null || true
    if [[ -n "$xvfb" ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    mkdir -p "$build/screenshots/wine-e2e"
    cp "$work"/screenshots/*.png "$build/screenshots/wine-e2e/" 2>/dev/null || true
}
trap finish EXIT

# A display of its own.
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
wait_for 10000 test -s "$work/display" || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

# Windows with frames in one desktop window, the X11 driver, and free fonts for the Windows faces.
cat >"$work/setup.reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1600x900"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Tahoma"="DejaVu Sans"
"MS Shell Dlg"="DejaVu Sans"
"MS Shell Dlg 2"="DejaVu Sans"
"Segoe UI"="DejaVu Sans"
"MS Sans Serif"="DejaVu Sans"
"Microsoft Sans Serif"="DejaVu Sans"
"Arial"="DejaVu Sans"
"Courier New"="DejaVu Sans Mono"
"Times New Roman"="DejaVu Serif"
REG
wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1
wine regedit /S "$(winepath -w "$work/setup.reg")" >/dev/null 2>&1
wineserver -w

# The host's folder: the host, TickSieve's program folder inside it, the Formulas folder beside.
host=$work/host
mkdir -p "$host"
cp -r "$build/stage/TickSieve" "$host/"
cp "$build/tests/windows/host-double.exe" "$host/"
probe_exe=$build/tests/windows/window-probe.exe
hostw=$(winepath -w "$host" 2>/dev/null)
wine "$host/host-double.exe" --register >/dev/null 2>&1 || fail "the host double could not register its class"

tools='HKCU\SOFTWARE\TJP\Broker\Custom Tools'
reg_add() { wine reg add "$@" /f >/dev/null 2>&1; }
reg_add "$tools" /v Count /t REG_DWORD /d 3
reg_add "$tools" /v 0Name /d Editor
reg_add "$tools" /v 0Command /d 'C:\windows\notepad.exe'
reg_add "$tools" /v 1Name /d TickSieve
reg_add "$tools" /v 1Command /d "$hostw\\TickSieve\\ticksieve.exe"
reg_add "$tools" /v 1InitDir /d "$hostw\\TickSieve"
reg_add "$tools" /v 1Args /d ""
reg_add "$tools" /v 2Name /d Charts
reg_add "$tools" /v 2Command /d 'C:\windows\write.exe'
wineserver -w

shot() { import -window root "$work/screenshots/$1.png"; }
desktop_focus() { xdotool windowfocus "$(xdotool search --name 'Wine desktop' | head -1)"; }
log_has() { tr -d '\r' <"$1" 2>/dev/null | grep -qx "$2"; }

# The automation calls the host answered, without the watch's polls and the host's own lines.
calls() { tr -d '\r' <"$1" | grep -v -e '^DatabasePath$' -e '^Started ' -e '^Tool started: '; }

start_host() { # <log file>
    rm -f "$1"
    wine "$host/host-double.exe" --database 'C:\Data\Demo' --log "$(winepath -w "$1")" >"$work/host.out" 2>&1 &
    wait_for 15000 grep -q '^Started ' "$1" || { fail "the host double did not start"; return 1; }
    wait_for 5000 probe_has '|AmiBroker - Demo$' || fail "no host window"
}

# Starts TickSieve from the Tools menu of the host, which stands at the desktop's top left.
start_from_tools() { # [screenshot of the open menu]
    wait_for 5000 xdotool search --name 'Wine desktop' || fail "no wine desktop window"
    sleep 1
    xdotool mousemove 450 12 click 1 # the host's title bar
    desktop_focus
    sleep 0.3
    xdotool key alt+t
    sleep 0.5
    [[ -n "${1:-}" ]] && shot "$1"
    xdotool key Down Return
}

echo "== docked: started from the host's Tools menu"
start_host "$work/host1.log"
start_from_tools tools-menu
if wait_for 20000 probe_has '^  .*|TickSieve$' 'AmiBroker - Demo'; then
    echo "TickSieve docked into the host's window"
else
    fail "TickSieve did not dock into the host's window: $(probe 'AmiBroker - Demo' | tr '\n' ';')"
fi
# The docked window covers the client area down to the status bar.
docked_fills() { # sets docked_said
    local tree client child bar cx cy cw ch
    tree=$(probe 'AmiBroker - Demo')
    client=$(grep '^client ' <<<"$tree" | cut -d' ' -f2-5)
    child=$(grep '^  .*|TickSieve$' <<<"$tree" | awk '{print $3, $4, $5, $6}')
    bar=$(grep '^  .*msctls_statusbar32|' <<<"$tree" | awk '{print $6}')
    read -r cx cy cw ch <<<"$client"
    if [[ -z "$child" || -z "$bar" ]]; then
        docked_said="no docked window or status bar in: $(tr '\n' ';' <<<"$tree")"
        return 1
    fi
    docked_said="the docked window is at $child, the client area above the status bar is $cx $cy $cw $((ch - bar))"
    [[ "$child" == "$cx $cy $cw $((ch - bar))" ]]
}
docked_check() { # <label> [wait ms]
    if wait_for "${2:-0}" docked_fills; then
        echo "$1: the docked window fills the client area above the status bar"
    else
        docked_fills
        fail "$1: $docked_said"
    fi
}
sleep 1
docked_check "after docking"
shot docked
probe --move 'AmiBroker - Demo' 20 30 1000 760 >/dev/null || fail "could not resize the host"
docked_check "after the host grew" 3000
shot docked-resized

echo "== closing the host ends TickSieve"
read -r hx hy hw _ < <(probe | awk '/\|AmiBroker - Demo$/ {print $3, $4, $5, $6; exit}')
xdotool mousemove $((hx + hw - 14)) $((hy + 12)) click 1 # the close box
if wait_for 10000 not probe_has '|TickSieve$'; then
    echo "TickSieve ended with the host"
else
    fail "TickSieve still runs after the host closed"
fi
log_has "$work/host1.log" Closed || fail "the host double did not close"

echo "== a screen built with real input runs in the host"
reg_add 'HKCU\SOFTWARE\ZNT\TickSieve\Settings' /v WindowInTaskBar /d 1
reg_add 'HKCU\SOFTWARE\ZNT\TickSieve\Settings' /v MinOnScan /d 0
wineserver -w
start_host "$work/host2.log"
(cd "$host/TickSieve" && exec wine ./ticksieve.exe) >"$work/ticksieve.out" 2>&1 &
ticksieve=$!
wait_for 20000 probe_has '|TickSieve$' || fail "TickSieve's window did not appear"
sleep 1.5
# Beside the host's analysis window, so that a screenshot shows both.
read -r _ _ tw th < <(probe | awk '/\|TickSieve$/ {print $3, $4, $5, $6; exit}')
probe --move TickSieve 0 40 "$tw" "$th" >/dev/null
sleep 0.5
read -r tx ty _ < <(probe | awk '/\|TickSieve$/ {print $3, $4; exit}')
# The client area in the window, to find the same places when docked.
read -r _ ccx ccy ccw cch < <(probe TickSieve | grep '^client ')
# Places in the main window from (base_x, base_y) (the layout is fixed at this size and font).
base_x=$tx base_y=$ty
at() { xdotool mousemove $((base_x + $1)) $((base_y + $2)) click 1; sleep 0.4; }
pick() { # <x> <y> <text> <key>: a click on a field, the text typed and a key
    at "$1" "$2"
    xdotool type --delay 40 "$3"
    xdotool key "$4"
}
formula_box() { import -window root -crop "884x150+$((tx + 14))+$((ty + 582))" "$work/screenshots/$1.png"; }
# Share of strongly coloured pixels (the keyword colours) in a crop.
coloured() { convert "$work/screenshots/$1.png" -colorspace HSL -channel G -separate +channel -threshold 40% -format '%[fx:mean]' info:; }
differ() { [[ $(compare -metric AE "$work/screenshots/$1.png" "$work/screenshots/$2.png" null: 2>&1) != 0 ]]; }
desktop_focus
formula_box formula-empty
pick 184 119 RSI Return
sleep 0.4
pick 533 119 "has been greater" Return
sleep 0.8
formula_box formula-comparison
differ formula-empty formula-comparison || fail "the formula box did not draw the formula after the comparison was chosen"
awk -v share="$(coloured formula-comparison)" 'BEGIN { exit !(share > 0.002) }' ||
    fail "the formula box shows no coloured keywords after the comparison was chosen"
pick 901 119 70 Tab
sleep 0.8
formula_box formula-value
differ formula-comparison formula-value || fail "the formula box did not draw again after the value was typed"
shot screen-built
afl=$host/Formulas/Unnamed.afl
# Run (Alt+R), then the formula file and the host's calls.
run_checked() { # <host log> <label>
    xdotool key alt+r
    wait_for 10000 log_has "$1" Explore || fail "$2: the host was not asked to explore"
    sleep 0.5
    local expected got
    expected="Version
Analysis
LoadFormula($hostw\\Formulas\\Unnamed.afl)
ClearFilters
ApplyTo=0:I2
RangeMode=1:I2
RangeN=1:I4
Explore"
    got=$(calls "$1")
    [[ "$got" == "$expected" ]] && echo "$2: the host got the calls in order" ||
        fail "$2: the host's calls: $(tr '\n' ';' <<<"$got") expected $(tr '\n' ';' <<<"$expected")"
    grep -q 'Filter = RSIa( Close, 14 ) > 70;' "$afl" 2>/dev/null && echo "$2: the formula file holds the screen" ||
        fail "$2: the formula file $afl: $(head -c 300 "$afl" 2>/dev/null)"
    grep -q 'The RSI has been greater than 70 on the current bar' "$afl" ||
        fail "$2: the formula file has no comment header"
}
run_checked "$work/host2.log" "window of its own"
shot run
probe --close 'AmiBroker - Demo' >/dev/null || fail "could not close the host"
wait_for 15000 not kill -0 "$ticksieve" && echo "TickSieve ended with the host" ||
    fail "TickSieve still runs after the host closed"

echo "== docked: a screen built with real input in the docked window runs"
# Wine 8.0 draws nothing of a window docked into another process's window (README.md, "Not
# verified here"), but it delivers the input: the places of the window of its own are used, with
# the docked window given the same client size, so that the layout is the same.
reg_add 'HKCU\SOFTWARE\ZNT\TickSieve\Settings' /v WindowInTaskBar /d 0
wineserver -w
rm -f "$afl"
start_host "$work/host3.log"
tree=$(probe 'AmiBroker - Demo')
read -r _ _ hw hh < <(awk '/\|AmiBroker - Demo$/ {print $3, $4, $5, $6; exit}' < <(probe))
read -r _ _ _ hcw hch < <(grep '^client ' <<<"$tree")
bar=$(grep '^  .*msctls_statusbar32|' <<<"$tree" | awk '{print $6}')
probe --move 'AmiBroker - Demo' 0 0 $((ccw + hw - hcw)) $((cch + bar + hh - hch)) >/dev/null ||
    fail "could not resize the host"
start_from_tools
if wait_for 20000 probe_has '^  .*|TickSieve$' 'AmiBroker - Demo'; then
    docked_check "docked for input" 3000
    read -r dx dy dw dh < <(probe 'AmiBroker - Demo' | awk '/^  .*\|TickSieve$/ {print $3, $4, $5, $6; exit}')
    [[ "$dw $dh" == "$ccw $cch" ]] || fail "the docked window is $dw x $dh, not $ccw x $cch as on its own"
    sleep 1
    base_x=$((dx - (ccx - tx))) base_y=$((dy - (ccy - ty)))
    pick 184 119 RSI Return
    sleep 0.4
    pick 533 119 "has been greater" Return
    sleep 0.4
    pick 901 119 70 Tab
    sleep 0.4
    shot docked-input
    run_checked "$work/host3.log" "docked"
    shot docked-run
else
    fail "TickSieve did not dock for the input check: $(probe 'AmiBroker - Demo' | tr '\n' ';')"
fi
probe --close 'AmiBroker - Demo' >/dev/null || fail "could not close the host"
wait_for 15000 not probe_has '|TickSieve$' || fail "TickSieve still runs after the docked run's host closed"

echo "== \"U\" takes TickSieve off the host's Tools menu"
wine "$host/TickSieve/ticksieve.exe" U >"$work/u.out" 2>&1 || fail "\"U\" ended with an error"
wineserver -w
query=$(wine reg query "$tools" 2>/dev/null | tr -d '\r' | tr -s ' ')
grep -q 'Count REG_DWORD 0x2' <<<"$query" && grep -q '1Name REG_SZ Charts' <<<"$query" &&
    grep -q '0Name REG_SZ Editor' <<<"$query" && echo "Tools menu: TickSieve removed, Charts moved up" ||
    fail "the Tools list after \"U\": $(tr '\n' ';' <<<"$query")"

echo "screenshots: $build/screenshots/wine-e2e"
((failures == 0)) && echo "wine end to end: passed" || echo "wine end to end: $failures failures"
exit $((failures > 0))
