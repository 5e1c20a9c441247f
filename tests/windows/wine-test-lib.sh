# What the wine test scripts share (sourced): failures, waiting, and the window probe.
# Set probe_exe to window-probe.exe before using probe.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
now_ms() { date +%s%3N; }
wait_for() { # <timeout ms> <command...>: polls every 100 ms
    local limit=$1 start
    shift
    start=$(now_ms)
    until "$@" >/dev/null 2>&1; do
        (($(now_ms) - start > limit)) && return 1
        sleep 0.1
    done
}
not() { ! "$@"; }
probe() { wine "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
# probe_has <grep pattern> [title]: a line of the probe's answer matches.
probe_has() { probe "${@:2}" | grep -q -- "$1"; }
