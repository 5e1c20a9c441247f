# TickSieve's status line has its place from the start: it is inside TickSieve's window and the
# host's window right after the start, and neither it nor the window moves or grows after a run.
screen_start

# inside <x y w h> <x y w h>: the first rectangle lies within the second.
inside() {
    local ax ay aw ah bx by bw bh
    read -r ax ay aw ah <<<"$1"
    read -r bx by bw bh <<<"$2"
    [[ -n ${ah:-} && -n ${bh:-} ]] && ((ax >= bx && ay >= by && ax + aw <= bx + bw && ay + ah <= by + bh))
}
host_box() {
    xwininfo -id "$(host_window)" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# check_status_line <label>: the status line is shown whole, inside both windows.
check_status_line() {
    local status window host
    status=$(box StatusBar1) window=$(box frmMain) host=$(host_box)
    note "$1: status line $status, window $window, host $host"
    inside "$status" "$window" || fail "$1: the status line ($status) is not inside TickSieve's window ($window)"
    inside "$window" "$host" || fail "$1: TickSieve's window ($window) is not inside the host's window ($host)"
    expect_fresh StatusBar1 "$1-status-line"
}

check_status_line start
before=$(box frmMain)
status_before=$(box StatusBar1)

# Minimise on scan off, so that the window stays in sight for the comparison.
click_item frmMain View
click_item mView "Minimise on scan"
value_condition RSI "is greater than" 50
click btnRun
settle 2
shot after-run >/dev/null
# The host's result window may lie over TickSieve's bottom: out of the way for the comparison.
for window in $(xdotool search --name '^Analysis$' 2>/dev/null); do xdotool windowunmap --sync "$window"; done
settle
check_status_line after-run
[[ $(box frmMain) == "$before" ]] || fail "the window moved or grew with the run: $before before, $(box frmMain) after"
[[ $(box StatusBar1) == "$status_before" ]] ||
    fail "the status line moved with the run: $status_before before, $(box StatusBar1) after"
