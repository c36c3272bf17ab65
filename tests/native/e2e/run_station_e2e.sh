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

# -displayfd picks a free display number and reports it once the server accepts clients.
# -noreset: without it the server resets whenever its last client leaves (the accessibility
# bus launcher connects and leaves at start), and a program connecting meanwhile is refused.
# Two servers starting at once can choose the same free number, and the later one then ends
# with "server already running": it tries again, as the other one holds that number by now.
display=""
for attempt in 1 2 3 4 5; do
    : >"$work/display"
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset -auth /dev/null >"$work/xvfb.log" 2>&1 &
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
# Debian's interpreter: pyatspi is a Debian module that another python3 on PATH does not see.
dbus-run-session -- /usr/bin/python3 "$here/$script" "$build" "$work"
