# Helpers of the screen tests, sourced by run-screen.sh before a check. A check drives the real
# program through XTest (xdotool) and reads the X server's pixels (screen-tool grab); the probe
# plugin inside TickSieve only tells where a widget is and what it holds. See README.md.
#
# Set by run-screen.sh: SCREEN_MODE (nowm|wm), SCREEN_WORK (a private folder), SCREEN_SHOTS (the
# screenshot folder), SCREEN_HOST, SCREEN_PROGRAM, SCREEN_TOOL, SCREEN_PLUGINS.

screen_failures=0
screen_shot_count=0
screen_xvfb_pid='' screen_wm_pid='' screen_host_pid='' screen_program_pid=''

now_ms() { date +%s%3N; }

# fail <message>: counts a failure and keeps a screenshot of the moment; the run goes on, and
# the check fails at its end.
fail() {
    screen_failures=$((screen_failures + 1))
    local file=''
    if [[ -n ${DISPLAY:-} ]]; then
        screen_shot_count=$((screen_shot_count + 1))
        file=$SCREEN_SHOTS/$(printf '%02d' "$screen_shot_count")-failure-$screen_failures.png
        "$SCREEN_TOOL" grab "$file" 2>/dev/null || file=''
    fi
    echo "FAIL: $* (screenshots: $SCREEN_SHOTS${file:+, this moment: $(basename "$file")})"
}

# note <message>: one line of the check's log.
note() { echo "-- $*"; }

# wait_for <timeout ms> <command...>: runs the command every 50 ms until it succeeds.
wait_for() {
    local limit=$1
    shift
    local start
    start=$(now_ms)
    while ! "$@" >/dev/null 2>&1; do
        (($(now_ms) - start > limit)) && return 1
        sleep 0.05
    done
}

# nonempty <command...>: the command prints something. For waits: wait_for 3000 nonempty probe
# ShownToolTip (not wait_for ... test -n "$(...)", which runs the command only once).
nonempty() { [[ -n $("$@" 2>/dev/null) ]]; }

# wait_shown <widget> [timeout ms], wait_gone <widget> [timeout ms]: until the widget is on the
# screen, or no longer (5 s unless told).
wait_shown() { wait_for "${2:-5000}" nonempty box "$1"; }
wait_gone() { wait_for "${2:-5000}" not_shown "$1"; }
not_shown() { ! nonempty box "$1"; }

# probe <method> [string arguments...]: calls the probe inside TickSieve, prints its answer.
# An int argument is written int32:N.
probe() {
    local method=$1 args=()
    shift
    for a in "$@"; do
        if [[ $a == int32:* ]]; then args+=("$a"); else args+=("string:$a"); fi
    done
    dbus-send --session --print-reply=literal --reply-timeout=5000 --dest="${PROBE_SERVICE:-org.ticksieve.ScreenProbe}" /Probe \
        "org.ticksieve.ScreenProbe.$method" "${args[@]}" | sed '1s/^   //'
}
probe_ready() { probe Geometry frmMain | grep -q '[0-9]'; }
# on_host <helper> [args...]: runs a helper (box, click, click_item, expect_fresh, probe ...) on the
# stand-in host's own widgets, through the probe loaded into the host.
on_host() { PROBE_SERVICE=org.ticksieve.HostProbe "$@"; }

host_on_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:Broker.Application 2>/dev/null | grep -q 'boolean true'
}
host_call() { dbus-send --session --print-reply --dest=Broker.Application /Application "Broker.Application.$1" "${@:2}"; }
host_window() { xdotool search --name '^AmiBroker stand-in' 2>/dev/null | head -1; }
docked() { xwininfo -children -id "$(host_window)" 2>/dev/null | grep -q '"TickSieve"'; }

# screen_start [--size WxH] [--no-program] [--program-env VAR=VALUE]...: a virtual display of that
# size (1280x800 unless told), openbox in the wm mode, the stand-in host with a demo database,
# and TickSieve docked in it with the probe loaded. Returns once TickSieve answers.
screen_start() {
    local size=1280x800 program=1 envs=()
    while (($#)); do
        case $1 in
        --size) size=$2; shift 2 ;;
        --no-program) program=0; shift ;;
        --program-env) envs+=("$2"); shift 2 ;;
        *) echo "screen_start: unknown option $1"; return 2 ;;
        esac
    done
    local fifo=$SCREEN_WORK/displayfd
    rm -f "$fifo"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    screen_xvfb_pid=$!
    local number
    read -r -t 10 number <"$fifo" || { fail "Xvfb did not start"; return 1; }
    export DISPLAY=:$number
    note "display $DISPLAY ${size}, $SCREEN_MODE"
    if [[ $SCREEN_MODE == wm ]]; then
        openbox --sm-disable >/dev/null 2>&1 &
        screen_wm_pid=$!
        wait_for 5000 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
            { fail "openbox did not start"; return 1; }
    fi
    QT_PLUGIN_PATH="$SCREEN_PLUGINS" QT_QPA_GENERIC_PLUGINS=ticksieveprobe TICKSIEVE_PROBE_SERVICE=org.ticksieve.HostProbe \
        "$SCREEN_HOST" --database "$SCREEN_WORK/db" --demo >"$SCREEN_WORK/host.log" 2>&1 &
    screen_host_pid=$!
    wait_for 20000 host_on_bus || { fail "the host did not come up on the bus"; return 1; }
    wait_for 5000 nonempty host_window || { fail "the host window did not appear"; return 1; }
    ((program)) || return 0
    # A copy of the program's folder and the host's formula folder beside it, so that the scan
    # library and the formula files of this check are its own.
    local stage=$SCREEN_WORK/stage
    if [[ ! -d $stage ]]; then
        mkdir -p "$stage"
        cp -r "$(dirname "$SCREEN_PROGRAM")" "$stage/TickSieve"
        cp -r "$(dirname "$(dirname "$SCREEN_PROGRAM")")/Formulas" "$stage/Formulas" 2>/dev/null || mkdir -p "$stage/Formulas"
    fi
    env "${envs[@]}" QT_PLUGIN_PATH="$SCREEN_PLUGINS" QT_QPA_GENERIC_PLUGINS=ticksieveprobe \
        "$stage/TickSieve/$(basename "$SCREEN_PROGRAM")" >>"$SCREEN_WORK/program.log" 2>&1 &
    screen_program_pid=$!
    wait_for 15000 docked || { fail "TickSieve did not dock into the host"; return 1; }
    wait_for 5000 probe_ready || { fail "the probe in TickSieve does not answer"; return 1; }
    settle
}

# screen_stop: ends what screen_start started (also run at the end of every check).
screen_stop() {
    local pid
    for pid in "$screen_program_pid" "$screen_host_pid"; do
        [[ -n $pid ]] && kill -CONT "$pid" 2>/dev/null && kill "$pid" 2>/dev/null
    done
    for pid in "$screen_program_pid" "$screen_host_pid" "$screen_wm_pid" "$screen_xvfb_pid"; do
        [[ -n $pid ]] || continue
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    screen_xvfb_pid='' screen_wm_pid='' screen_host_pid='' screen_program_pid=''
}

# settle [seconds]: lets the program draw what the last input caused (0.3 s unless told).
settle() { sleep "${1:-0.3}"; }

# box <widget>: "x y width height" of a widget on the screen (a probe target, see README.md).
box() { probe Geometry "$1"; }

# click <widget> [dx dy] [button]: moves the pointer onto the widget (its middle, or dx,dy from
# its top left) and clicks, through XTest.
click() {
    local geometry x y w h
    geometry=$(box "$1")
    [[ -n $geometry ]] || { fail "no widget $1 on the screen to click"; return 1; }
    read -r x y w h <<<"$geometry"
    if (($# >= 3)); then x=$((x + $2)) y=$((y + $3)); else x=$((x + w / 2)) y=$((y + h / 2)); fi
    xdotool mousemove --sync "$x" "$y" click "${4:-1}"
    settle
}

# click_item <view> <entry text or #row> [button]: clicks the middle of an entry of a list, tree
# or table (or of a drop-down list's open popup); of a main window's menu bar (click_item frmMain
# View) or of an open menu (click_item mView "Window in taskbar").
click_item() {
    local geometry x y w h
    geometry=$(probe ItemGeometry "$1" "$2")
    [[ -n $geometry ]] || { fail "no entry \"$2\" of $1 on the screen to click"; return 1; }
    read -r x y w h <<<"$geometry"
    xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click "${3:-1}"
    settle
}

# key <keys...>: key presses through XTest (xdotool names: ctrl+p, Return, Delete ...).
key() {
    xdotool key --delay 40 "$@"
    settle
}

# type_text <text>: types the text through XTest.
type_text() {
    xdotool type --delay 40 "$1"
    settle
}

# choose <list> <entry>: opens a drop-down list with the mouse and picks the entry with the keys.
choose() {
    local index
    index=$(probe Items "$1" | grep -n -x -F -- "$2" | head -1 | cut -d: -f1)
    [[ -n $index ]] || { fail "$1 has no entry \"$2\""; return 1; }
    click "$1"
    xdotool key Home
    local i
    for ((i = 1; i < index; i++)); do xdotool key Down; done
    xdotool key Return
    settle
    [[ $(probe Text "$1") == "$2" ]] || fail "$1 shows \"$(probe Text "$1")\" after choosing \"$2\""
}

# value_condition <indicator> <comparison> <value>: one condition against a plain value, entered
# with the mouse and the keys (the value box is left with Tab, which stores the condition).
value_condition() {
    choose cboIA1 "$1"
    choose cboCO "$2"
    choose cboCT "Value"
    click txtVal1
    type_text "$3"
    key Tab
}

# shot <name>: the whole screen into the screenshot folder; prints the file's path.
shot() {
    screen_shot_count=$((screen_shot_count + 1))
    local file
    file=$SCREEN_SHOTS/$(printf '%02d' "$screen_shot_count")-$1.png
    "$SCREEN_TOOL" grab "$file" || fail "cannot read the screen for $1"
    echo "$file"
}

# grab_widget <widget> <file>: the X server's pixels where the widget is.
grab_widget() {
    local x y w h
    read -r x y w h <<<"$(box "$1")"
    [[ -n ${h:-} ]] || { fail "no widget $1 on the screen"; return 1; }
    "$SCREEN_TOOL" grab "$2" "$x" "$y" "$w" "$h"
}

# expect_fresh <widget> <label> [allowed pixels]: what the screen shows of the widget must be
# what the widget draws when drawn afresh offscreen, at most a few pixels apart (20 unless told:
# a text cursor, a focus frame). Both images and their difference stay in the screenshot folder.
expect_fresh() {
    local target=$1 label=$2 allowed=${3:-20}
    screen_shot_count=$((screen_shot_count + 1))
    local stem
    stem=$SCREEN_SHOTS/$(printf '%02d' "$screen_shot_count")-$label
    grab_widget "$target" "$stem-screen.png" || return 1
    [[ $(probe RenderFresh "$target" "$stem-fresh.png") == "boolean true" ]] || { fail "the probe cannot draw $target"; return 1; }
    local verdict
    if verdict=$("$SCREEN_TOOL" compare "$stem-screen.png" "$stem-fresh.png" "$allowed" "$stem-diff.png"); then
        note "$label: the screen shows what $target holds ($verdict)"
    else
        fail "$label: the screen does not show what $target holds: $verdict; see $stem-screen.png, $stem-fresh.png, $stem-diff.png"
    fi
}

# expect_formula <label> <text>: the formula box holds <text> (or is empty for ""), and the
# screen shows the box as it holds it.
expect_formula() {
    local formula
    formula=$(probe Text txtForumlae)
    if [[ -z $2 ]]; then
        [[ -z $formula ]] || fail "$1: the formula box still holds \"${formula%%$'\n'*}\""
    else
        [[ $formula == *"$2"* ]] || fail "$1: the formula box holds \"${formula%%$'\n'*}\", expected \"$2\""
    fi
    expect_fresh txtForumlae:viewport "$1"
}

# expect_text <widget> <text> <label>: what the widget holds (the program's side of a check).
expect_text() {
    local actual
    actual=$(probe Text "$1")
    [[ $actual == "$2" ]] || fail "$3: $1 holds \"$actual\", expected \"$2\""
}

# expect_focus <widget> <label>: the control that has the keyboard focus.
expect_focus() {
    local focus
    focus=$(probe Focus)
    [[ ${focus%% *} == "$1" ]] || fail "$2: the focus is on \"${focus% *}\" (window \"${focus#* }\"), expected $1"
}

# host_client_area: the client area the host publishes for a docked program, on the screen:
# "x y width height" ("" when it publishes none).
host_client_area() {
    local host hx hy ax ay aw ah
    host=$(host_window)
    [[ -n $host ]] || return 1
    read -r hx hy < <(xwininfo -id "$host" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}')
    read -r ax ay aw ah < <(xprop -id "$host" _TICKSIEVE_CLIENT_AREA |
        sed -n 's/.*= \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p')
    [[ -n ${ah:-} ]] || return 1
    echo "$((hx + ax)) $((hy + ay)) $aw $ah"
}

# window_box <X window>: "x y width height" of a window on the screen, without a frame.
window_box() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print x, y, w, h}'
}

# inside <x y w h> <x y w h>: the first rectangle lies within the second.
inside() {
    local ax ay aw ah bx by bw bh
    read -r ax ay aw ah <<<"$1"
    read -r bx by bw bh <<<"$2"
    [[ -n ${ah:-} && -n ${bh:-} ]] && ((ax >= bx && ay >= by && ax + aw <= bx + bw && ay + ah <= by + bh))
}
