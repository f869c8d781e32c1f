#!/bin/sh
# Wake-ups of t740lmx with per-application rules on and no focus change:
# the context switches of each of its threads over SECONDS (default 60),
# from /proc/PID/task/*/status, on the simulated keyboard, following the
# front window on the X display it is given (DISPLAY; a window manager must
# keep _NET_ACTIVE_WINDOW, e.g. openbox). Goal: 0.
# Usage: DISPLAY=:N bench/gui/rules-idle.sh [BUILD_DIR] [SECONDS]
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
SECONDS_IDLE=${2:-60}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -m 700 "$TMP/run"
export HOME="$TMP" XDG_DATA_HOME="$TMP/data" XDG_CONFIG_HOME="$TMP/config" \
    XDG_RUNTIME_DIR="$TMP/run" LC_ALL=C T740LMX_SIM=socket=off XDG_SESSION_TYPE=x11
"$BUILD/bin/t740ctl" rules add "steam_app_*" 3 >/dev/null
"$BUILD/bin/t740ctl" rules add firefox 2 >/dev/null

switches() {
    for t in /proc/"$1"/task/*; do
        echo "$(basename "$t") $(cat "$t/comm") $(awk '/ctxt_switches/ { s += $2 } END { print s }' "$t/status")"
    done
}
"$BUILD/bin/t740lmx" /Start --simulate 2>"$TMP/err" &
pid=$!
sleep 5
switches $pid >"$TMP/before"
sleep "$SECONDS_IDLE"
switches $pid >"$TMP/after"
"$BUILD/bin/t740lmx" /Kill
wait $pid || true
grep -q "followed over X11" "$TMP/err" || echo "warning: the front window was not followed" >&2
echo "== rules on, no focus change: $SECONDS_IDLE s"
join "$TMP/before" "$TMP/after" | awk -v s="$SECONDS_IDLE" '
    { d = $5 - $3; total += d; printf "  %-8s %-16s %6d switches\n", $1, $2, d }
    END { printf "  all threads: %d switches, %.2f per second\n", total, total / s }'
