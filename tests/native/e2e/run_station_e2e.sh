#!/usr/bin/env bash
# Starts a private X server and D-Bus session and runs the end-to-end check inside them.
# Usage: run_station_e2e.sh <build dir> [check script, default station_e2e.py] [screen WxH,
# default 1366x768]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"
script="${2:-station_e2e.py}"
screen="${3:-1366x768}"
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed: end-to-end test skipped"
    exit 77
fi
if ! command -v xauth >/dev/null 2>&1; then
    echo "xauth is not installed (scripts/deps installs it): the walk cannot have a display of" \
        "its own"
    exit 1
fi
work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    # The session's bus and accessibility daemons end with the session but may still be
    # writing into the folder for a moment: the check's result is not the clean-up's.
    local attempt
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        rm -rf "$work" 2>/dev/null && return 0
        sleep 0.2
    done
    echo "run_station_e2e: could not remove $work" >&2
    return 0
}
trap cleanup EXIT

# The walk's display, session and accessibility bus are its own. Another program of this user
# on this machine may name the same display number (a second walk, a station under test in
# another network namespace, where the server's socket file is still this one): with a display
# anyone may open, its accessibility bus launcher writes its own bus over the walk's on the
# screen's root window. And the launcher's socket lies in the user's runtime folder (without one,
# ~/.cache) under the display's number, so the later session's bus takes the walk's socket, and
# a session ending late (an earlier walk's on a busy machine) removes it: a station started after
# that joins another bus or none, and the walk never sees its window. The X server takes only
# clients with its cookie, and the runtime folder is the walk's.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
# The server reads every cookie in its file whatever display the entry names.
: >"$work/server.auth"
xauth -q -f "$work/server.auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"

# -displayfd picks a free display number and reports it once the server accepts clients.
# -noreset: without it the server resets whenever its last client leaves (the accessibility
# bus launcher connects and leaves at start), and a program connecting meanwhile is refused.
# Two servers starting at once can choose the same free number, and the later one then ends
# with "server already running": it tries again, as the other one holds that number by now.
display=""
for attempt in 1 2 3 4 5; do
    : >"$work/display"
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset -auth "$work/server.auth" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    while kill -0 "$xvfb_pid" 2>/dev/null && [ ! -s "$work/display" ]; do
        sleep 0.05
    done
    display="$(tr -d '\n' <"$work/display")"
    [ -n "$display" ] && break
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    grep -q "already running\|already active" "$work/xvfb.log" || break
done
if [ -z "$display" ]; then
    echo "Xvfb did not start:"
    cat "$work/xvfb.log"
    exit 1
fi
export DISPLAY=":$display"
export XAUTHORITY="$work/Xauthority"
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
unset cookie
# Debian's interpreter: pyatspi is a Debian module that another python3 on PATH does not see.
dbus-run-session -- /usr/bin/python3 "$here/$script" "$build" "$work"
