# A hung host (stopped with SIGSTOP): Run gives up, the status line says the screen did not run,
# the instability message follows; OK ends the program. How long it took (one 2-s call timeout
# and a short recheck) is noted, not checked: a loaded machine takes longer. bench_hung_host
# (bench/broker) measures it.
screen_start
value_condition RSI "is greater than" 50

kill -STOP "$screen_host_pid"
start=$(now_ms)
click btnRun
wait_shown @modal 10000 || fail "no message after Run with a hung host"
elapsed=$(($(now_ms) - start))
shot message >/dev/null
note "the message showed ${elapsed} ms after Run"
message=$(probe Text @modal)
[[ $message == *"Object/Event: Timer1 Timer"*"Error Number: 61704"* ]] ||
    fail "the message reads \"$message\""
status=$(probe Text StatusBar1)
[[ $status == "The screen did not run: The host stopped answering"* ]] || fail "the status line reads \"$status\""
expect_fresh StatusBar1 status-message

key Return
wait_for 3000 sh -c "! kill -0 $screen_program_pid" || fail "TickSieve did not end after the message"
wait "$screen_program_pid"
rc=$?
((rc == 1)) || fail "TickSieve ended with code $rc after the instability message"
screen_program_pid=''
kill -CONT "$screen_host_pid"
