#!/bin/sh
# Resident memory of the desktop program on a fresh start: VmRSS from
# /proc/PID/status 5 s after the window opened by itself, then HIDDEN seconds
# (default 40) after Cancel sent it to the tray; and, in a second start with
# /Start (the window never shown), after 5 + HIDDEN seconds. Needs a display
# (DISPLAY, e.g. under `xvfb-run -a -s "-screen 0 1400x900x24"`) and xdotool,
# which clicks Cancel as a user would, and a tray to hide in (without one the
# window minimises): run it under bench/gui/with_tray.py.
# Usage: dbus-run-session -- /usr/bin/python3 bench/gui/with_tray.py bench/gui/memory.sh [BUILD_DIR] [HIDDEN]
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
HIDDEN=${2:-40}
PROGRAM="$BUILD/bin/t740lmx"
SKIN="$BUILD/share/t740lmx/Skins/Main.ini"

rss() { awk '/^VmRSS:/ { printf "%.1f MB", $2 / 1024 }' /proc/"$1"/status; }

# A fresh store and fresh settings for each start.
fresh() {
    TMP=$(mktemp -d)
    mkdir -m 700 "$TMP/run"
    export HOME="$TMP" XDG_DATA_HOME="$TMP/data" XDG_CONFIG_HOME="$TMP/config" \
        XDG_RUNTIME_DIR="$TMP/run" LC_ALL=C T740LMX_SIM=socket=off
}

end() {
    "$PROGRAM" /Kill
    wait "$1" || true
    rm -rf "$TMP"
}

# Cancel's place in the skin: x, y, width, height.
cancel=$(sed -n 's/^CONTROL_CANCEL=\([0-9,]*\).*/\1/p' "$SKIN" | tr -d '\r')
cx=$(echo "$cancel" | awk -F, '{ print $1 + int($3 / 2) }')
cy=$(echo "$cancel" | awk -F, '{ print $2 + int($4 / 2) }')

fresh
"$PROGRAM" --simulate 2>/dev/null &
pid=$!
window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
sleep 5
echo "== window open, 5 s after start: $(rss $pid)"
xdotool mousemove --window "$window" "$cx" "$cy" click 1
sleep 1
if xdotool search --onlyvisible --pid "$pid" >/dev/null; then
    echo "memory.sh: Cancel did not hide the window" >&2
    end $pid
    exit 1
fi
sleep $((HIDDEN - 1))
echo "== hidden $HIDDEN s after Cancel: $(rss $pid)"
end $pid

fresh
"$PROGRAM" /Start --simulate 2>/dev/null &
pid=$!
sleep $((5 + HIDDEN))
echo "== started hidden with /Start, after $((5 + HIDDEN)) s: $(rss $pid)"
end $pid
