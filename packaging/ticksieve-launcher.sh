#!/bin/sh
# ticksieve: starts TickSieve docked in its charting host. When no host answers on the session
# bus, the stand-in host of this installation is started first and TickSieve waits for it.
# The arguments "U" and "I" run TickSieve's housekeeping jobs and need no host.
set -eu

self=$(readlink -f "$0")
prefix=$(dirname "$(dirname "$self")")
program="$prefix/TickSieve/ticksieve"
host="$prefix/broker-standin"

case "$*" in
U | I) exec "$program" "$@" ;;
esac

# A desktop session always has a session bus; a bare X session may not. Then one is started
# for the host and TickSieve together, and ends with them.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] &&
    ! { [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/bus" ]; }; then
    if [ -z "${TICKSIEVE_LAUNCHER_BUS:-}" ] && command -v dbus-run-session >/dev/null 2>&1; then
        TICKSIEVE_LAUNCHER_BUS=1 exec dbus-run-session -- "$self" "$@"
    fi
fi

host_answers() {
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:Broker.Application 2>/dev/null | grep -q true
}

if ! host_answers; then
    if [ ! -x "$host" ]; then
        echo "ticksieve: no charting host answers and the stand-in host $host is missing." >&2
        exec "$program" "$@"
    fi
    # TickSieve on the host's Tools menu, once (an entry of that name is kept as it is).
    "$host" --register-tool "TickSieve=$self" >/dev/null 2>&1 || true
    "$host" >/dev/null 2>&1 &
    started=$!
    # The host answers once its database is open and its window is up; the first start makes the
    # demo database, which takes a few seconds.
    waited=0
    while ! host_answers; do
        if ! kill -0 "$started" 2>/dev/null; then
            echo "ticksieve: the stand-in host $host ended before it answered." >&2
            break
        fi
        if [ "$waited" -ge 600 ]; then
            echo "ticksieve: the stand-in host $host did not answer within 60 seconds." >&2
            break
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
fi
exec "$program" "$@"
