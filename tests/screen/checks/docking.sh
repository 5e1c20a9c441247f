# Docked, TickSieve fills the host's client area (the rectangle the host publishes, below its
# menu bar and above its status line) and follows it when the host is resized, at 1280x800 and
# with the host fitted to a 1024x768 screen; the host's status line stays uncovered, TickSieve's
# status line shows its caption (with the name of a saved scan), and the Run button and the formula box are inside the window.
# "Window in taskbar" on places the window on the screen clear of the host's menu bar; off again,
# it docks with the geometry of the first docking.

# expect_docked <label>: TickSieve fills the client area, and what matters is on the screen.
expect_docked() {
    local label=$1
    same_as_area() { [[ -n $(host_client_area) && $(box frmMain) == "$(host_client_area)" ]]; }
    if wait_for 3000 same_as_area; then
        note "$label: TickSieve fills the host's client area $(host_client_area)"
    else
        fail "$label: TickSieve at \"$(box frmMain)\", the host's client area at \"$(host_client_area)\""
    fi
    local window
    window=$(box frmMain)
    for part in btnRun txtForumlae btnFilter lblCaption; do
        inside "$(box $part)" "$window" || fail "$label: $part at \"$(box $part)\" is not inside the window at \"$window\""
    done
    # The host's status line: below the client area, inside the host's window, with its text drawn.
    local hx hy hw hh ax ay aw ah
    read -r hx hy hw hh <<<"$(window_box "$(host_window)")"
    read -r ax ay aw ah <<<"$(host_client_area)"
    local status=$((hy + hh - ay - ah))
    if ((status >= 12)); then
        "$SCREEN_TOOL" grab "$SCREEN_SHOTS/$label-host-status.png" "$hx" $((ay + ah)) "$hw" "$status"
        local dark
        dark=$("$SCREEN_TOOL" count "$SCREEN_SHOTS/$label-host-status.png" '#000000' 120)
        ((dark > 100)) && note "$label: the host's status line shows its text ($dark dark pixels)" ||
            fail "$label: the host's status line shows no text ($dark dark pixels)"
    else
        fail "$label: no room for the host's status line below the client area ($status px)"
    fi
    expect_text lblCaption "TickSieve" "$label"
    expect_fresh lblCaption "$label-caption"
    shot "$label" >/dev/null
}

screen_start
expect_docked docked-1280x800
first=$(box frmMain)

# Window in taskbar on: a window of its own, fully on the screen, its top clear of the menu bar.
read -r ax ay aw ah <<<"$(host_client_area)"
program=$(xdotool search --onlyvisible --name '^TickSieve$' | head -1)
# parent_of <window>: the X window it is a child of.
parent_of() { xwininfo -tree -id "$1" | awk '/Parent window id/ {print $4}'; }
host_hex=$(printf '0x%x' "$(host_window)")
click lblCaption
key alt+v
key w
own_window() { [[ $(parent_of "$program") != "$host_hex" ]] && [[ -n $(box frmMain) ]]; }
wait_for 3000 own_window || fail "Window in taskbar did not undock the window"
# Under a window manager: until it has framed the window.
[[ $SCREEN_MODE == wm ]] && { wait_for 3000 sh -c "xprop -id $program _NET_FRAME_EXTENTS | grep -q =" || true; }
settle 0.5
read -r px py pw ph <<<"$(box frmMain)"
top=$py
if [[ $SCREEN_MODE == wm ]]; then
    extents=$(xprop -id "$program" _NET_FRAME_EXTENTS | sed -n 's/.*= \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p')
    read -r fl fr ft fb <<<"$extents"
    [[ -n ${fb:-} ]] || fail "the undocked window has no frame from the window manager"
    px=$((px - ${fl:-0})) pw=$((pw + ${fl:-0} + ${fr:-0})) top=$((py - ${ft:-0})) ph=$((ph + ${ft:-0} + ${fb:-0}))
fi
read -r _ _ sw sh <<<"$(xwininfo -root | awk '/^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print 0, 0, w, h}')"
shot undocked >/dev/null
inside "$px $top $pw $ph" "0 0 $sw $sh" && note "undocked: the window with its frame at $px $top $pw $ph is on the screen" ||
    fail "undocked: the window with its frame at $px $top $pw $ph is not fully on the ${sw}x${sh} screen"
((top >= ay)) && note "undocked: its top ($top) is clear of the host's menu bar (client area from $ay)" ||
    fail "undocked: its top ($top) covers the host's menu bar (client area from $ay)"

# Off again: docked as at first.
click lblCaption
key alt+v
key w
wait_for 3000 test "$(parent_of "$program")" = "$host_hex" || fail "Window in taskbar off did not dock the window again"
expect_docked redocked
[[ $(box frmMain) == "$first" ]] && note "re-docked with the first geometry $first" ||
    fail "re-docked at \"$(box frmMain)\", first docked at \"$first\""

# The host resized: TickSieve follows.
xdotool windowsize "$(host_window)" 1024 740
settle 0.5
expect_docked host-resized

# A 1024x768 screen: the host opens fitted to it, TickSieve usable inside.
screen_stop
screen_start --size 1024x768
read -r hx hy hw hh <<<"$(window_box "$(host_window)")"
inside "$hx $hy $hw $hh" "0 0 1024 768" || fail "the host at $hx $hy $hw $hh does not fit the 1024x768 screen"
expect_docked docked-1024x768

# The caption names the scan once it has one: saved through the save window.
choose cboIA1 "RSI"
choose cboCO "has been greater than"
key ctrl+s
wait_for 5000 test -n "$(box Text1)" || fail "the save window did not open"
click_item TreeView1 Explorations
click Text1
type_text "Caption test"
key Return
wait_for 5000 test -z "$(box frmOpenSave)" || { fail "the save window did not close"; key Escape; }
expect_text lblCaption "TickSieve - [Caption test]" "saved scan"
expect_fresh lblCaption saved-scan-caption
