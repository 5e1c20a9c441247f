# A second start in the same desktop session docks no second copy: it brings the running one to
# the front (over another program's window that covered it) and ends.
screen_start
xmessage -geometry "$(xwininfo -root | awk '/^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print w "x" h "+0+0"}')" \
    "another program" >/dev/null 2>&1 &
cover_pid=$!
wait_for 5000 sh -c 'xdotool search --onlyvisible --name "^xmessage$" | grep -q .' || fail "the other program's window did not open"
settle 0.5
shot covered >/dev/null
# The caption on the status line is hidden under the other window now.
grab_widget lblCaption "$SCREEN_SHOTS/covered-caption.png"
probe RenderFresh lblCaption "$SCREEN_SHOTS/caption-fresh.png" >/dev/null
"$SCREEN_TOOL" compare "$SCREEN_SHOTS/covered-caption.png" "$SCREEN_SHOTS/caption-fresh.png" 20 >/dev/null &&
    fail "the other program's window does not cover TickSieve"

start=$(now_ms)
env QT_PLUGIN_PATH="$SCREEN_PLUGINS" "$SCREEN_WORK/stage/TickSieve/$(basename "$SCREEN_PROGRAM")" >>"$SCREEN_WORK/second.log" 2>&1 &
second_pid=$!
if wait_for 5000 sh -c "! kill -0 $second_pid"; then
    wait "$second_pid"
    rc=$?
    ((rc == 0)) && note "the second start ended after $(($(now_ms) - start)) ms" || fail "the second start ended with code $rc"
else
    fail "the second start is still running after 5 s"
    kill "$second_pid"
fi
copies=$(xwininfo -children -id "$(host_window)" | grep -c '"TickSieve"')
((copies == 1)) || fail "$copies copies of TickSieve are docked in the host"
kill -0 "$screen_program_pid" 2>/dev/null || fail "the running TickSieve ended"
settle 0.5
expect_fresh lblCaption brought-to-front
if [[ $SCREEN_MODE == wm ]]; then
    active=$(xprop -root _NET_ACTIVE_WINDOW | awk '{print $NF}')
    [[ $((active)) == $(host_window) ]] || fail "the active window is $active, not the host's"
fi
kill "$cover_pid" 2>/dev/null
wait "$cover_pid" 2>/dev/null
