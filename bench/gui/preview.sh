#!/bin/sh
# What the lighting preview costs: the CPU time of t740lmx over SECONDS
# (default 30) divided by SECONDS, with its window open in the lighting view
# and the preview running mode 1 multicolour, then mode 13; and the wake-ups
# with the same lighting while it waits hidden in the tray (goal: 0). Needs a
# display (DISPLAY, e.g. under `xvfb-run -a`).
# The hidden part wants a tray to hide in (bench/gui/with_tray.py); without
# one the window is minimised and the preview stops there too.
# Usage: bench/gui/preview.sh [BUILD_DIR] [SECONDS]
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
SPAN=${2:-30}
PROGRAM="$BUILD/bin/t740lmx"
CTL="$BUILD/bin/t740ctl"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -m 700 "$TMP/run"
export HOME="$TMP" XDG_DATA_HOME="$TMP/data" XDG_CONFIG_HOME="$TMP/config" \
    XDG_RUNTIME_DIR="$TMP/run" LC_ALL=C T740LMX_SIM=socket=off
STATE="$TMP/keyboard.state"
TICKS=$(getconf CLK_TCK)

cpu_ticks() { awk '{ print $14 + $15 }' /proc/"$1"/stat; }
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { s += $2 } END { print s }'; }

# The lighting view is on and the keyboard shows MODE.
prepare() {
    "$CTL" --simulate="$STATE" lighting mode "$1" >/dev/null
    "$CTL" --simulate="$STATE" lighting multicolor on >/dev/null
    mkdir -p "$XDG_DATA_HOME/T740LMX"
    printf '[KEYCOLOR]\nDengCheck=1\n' >"$XDG_DATA_HOME/T740LMX/wskb.ini"
}

open_window() { # mode
    prepare "$1"
    "$PROGRAM" --simulate="$STATE" 2>/dev/null &
    pid=$!
    sleep 5 # opened by itself: the keyboard is there
    before=$(cpu_ticks $pid)
    sleep "$SPAN"
    after=$(cpu_ticks $pid)
    "$PROGRAM" /Kill
    wait $pid || true
    awk -v d=$((after - before)) -v t="$TICKS" -v s="$SPAN" -v m="$1" 'BEGIN {
        printf "== mode %s, window open, preview running: %.2f s CPU in %d s = %.2f %% of one core\n",
               m, d / t, s, 100 * d / t / s }'
}

hidden() {
    prepare 1
    "$PROGRAM" /Start --simulate="$STATE" 2>/dev/null &
    pid=$!
    sleep 5
    before=$(switches $pid)
    sleep "$SPAN"
    after=$(switches $pid)
    "$PROGRAM" /Kill
    wait $pid || true
    echo "== hidden in the tray with the lighting view on: $((after - before)) wake-ups in $SPAN s"
}

open_window 1
open_window 13
hidden
