# "Minimise on scan" (on by default): docked, TickSieve goes out of sight for the run, so that the
# host's results are in view, and comes back, filling the host's client area, when the user goes
# back to the host (from the results, a click on it); undocked under a window manager, it is minimised (iconified).
screen_start
first=$(box frmMain)
choose cboIA1 "RSI"
choose cboCO "has been greater than"
click txtVal1
type_text 50
key Tab
program=$(xdotool search --onlyvisible --name '^TickSieve$' | head -1)
unmapped() { xwininfo -id "$program" | grep -q 'IsUnMapped'; }
click btnRun
wait_for 5000 unmapped || fail "docked: TickSieve stayed in sight during the run"
results() { xdotool search --onlyvisible --name '^Analysis$' | head -1; }
wait_for 10000 test -n "$(results)" || fail "the host's results did not open"
settle 0.5
shot docked-run >/dev/null
# The user reads the results, then goes back to the host: a click on the right end of its status line.
read -r rx ry rw rh <<<"$(window_box "$(results)")"
xdotool mousemove --sync $((rx + rw / 2)) $((ry + rh / 2))
settle
read -r hx hy hw hh <<<"$(window_box "$(host_window)")"
xdotool mousemove --sync $((hx + hw - 20)) $((hy + hh - 8)) click 1
settle
wait_for 3000 test -n "$(box frmMain)" || fail "docked: TickSieve did not come back when the user clicked the host"
[[ $(box frmMain) == "$(host_client_area)" ]] || fail "back at \"$(box frmMain)\", the host's client area is \"$(host_client_area)\""
expect_fresh lblCaption back-after-run
shot docked-back >/dev/null

if [[ $SCREEN_MODE == wm ]]; then
    # Undocked: a window of its own, minimised through the window manager for the run.
    click lblCaption
    key alt+v
    key w
    wait_for 3000 sh -c "xprop -id $program _NET_FRAME_EXTENTS | grep -q =" || fail "Window in taskbar did not undock"
    settle 0.5
    click btnRun
    iconic() { xprop -id "$program" WM_STATE | grep -q 'Iconic'; }
    wait_for 5000 iconic && note "undocked: the window manager shows TickSieve minimised" ||
        fail "undocked: TickSieve is not minimised: $(xprop -id "$program" WM_STATE | tr '\n' ' ')"
    shot undocked-run >/dev/null
fi
