#!/bin/sh
# Wake-ups of t740lmx while it idles hidden in the tray: the context
# switches of each of its threads over SECONDS (default 30), from
# /proc/PID/task/*/status, with no keyboard and with --simulate. Goal: 0.
# Needs a display (DISPLAY, e.g. under `xvfb-run -a`).
# Usage: bench/gui/idle.sh [BUILD_DIR] [SECONDS]
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
SECONDS_IDLE=${2:-30}
PROGRAM="$BUILD/bin/t740lmx"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -m 700 "$TMP/run"
export HOME="$TMP" XDG_DATA_HOME="$TMP/data" XDG_CONFIG_HOME="$TMP/config" \
    XDG_RUNTIME_DIR="$TMP/run" LC_ALL=C T740LMX_SIM=socket=off

switches() { # PID: "thread-name switches" per thread
    for t in /proc/"$1"/task/*; do
        name=$(cat "$t/comm")
        n=$(awk '/ctxt_switches/ { s += $2 } END { print s }' "$t/status")
        echo "$(basename "$t") $name $n"
    done
}

measure() { # label, arguments
    label=$1
    shift
    "$PROGRAM" /Start "$@" 2>/dev/null &
    pid=$!
    sleep 5 # settled: the keyboard looked at, the tray made
    switches $pid >"$TMP/before"
    sleep "$SECONDS_IDLE"
    switches $pid >"$TMP/after"
    rss=$(awk '/VmHWM/ { print $2 " " $3 }' /proc/$pid/status)
    "$PROGRAM" /Kill
    wait $pid || true
    echo "== $label: $SECONDS_IDLE s hidden in the tray, peak RSS $rss"
    join "$TMP/before" "$TMP/after" | awk -v s="$SECONDS_IDLE" '
        { d = $5 - $3; total += d; printf "  %-8s %-16s %6d switches\n", $1, $2, d }
        END { printf "  all threads: %d switches, %.2f per second\n", total, total / s }'
}

measure "no keyboard"
measure "simulated keyboard" --simulate
