#!/bin/sh
# The SDK server's figures: t740lmx on the simulated keyboard at full-speed
# USB timing (T740LMX_SIM=timing=1000) with its server on and no client;
# its wake-ups (context switches of every thread) over IDLE seconds (goal
# 0), then bench/sdk/figures.js as a client: the controller data reply,
# the update-to-keyboard time and the CPU at 60 frames a second (goal at
# most 2 % of a core). The client library comes from the build's
# sdk-client folder, which the tests' set-up fills (ctest -R sdk_client).
# Usage: bench/sdk/sdk.sh [BUILD_DIR] [IDLE_SECONDS]
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
IDLE=${2:-60}
MODULES=$BUILD/sdk-client/node_modules
[ -d "$MODULES/openrgb-sdk" ] || { echo "run 'ctest --test-dir $BUILD -R sdk_client' first" >&2; exit 1; }
TMP=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$TMP"' EXIT
mkdir -m 700 "$TMP/run"
export HOME="$TMP" XDG_DATA_HOME="$TMP/data" XDG_CONFIG_HOME="$TMP/config" \
    XDG_RUNTIME_DIR="$TMP/run" LC_ALL=C QT_QPA_PLATFORM=offscreen T740LMX_SIM=timing=1000
"$BUILD/bin/t740lmx" /Start --simulate --sdk-server=0 2>"$TMP/log" &
pid=$!
sleep 5 # settled: the keyboard read, the server listening
port=$(sed -n 's/.*SDK server listening on .* port \([0-9]*\)$/\1/p' "$TMP/log")
switches() { # "tid name switches" per thread
    for t in /proc/"$pid"/task/*; do
        echo "$(basename "$t") $(cat "$t/comm" | tr ' ' _) $(awk '/ctxt_switches/ { s += $2 } END { print s }' "$t/status")"
    done
}
switches >"$TMP/before"
sleep "$IDLE"
switches >"$TMP/after"
echo "server on, no client, $IDLE s:"
join "$TMP/before" "$TMP/after" | awk '
    { d = $5 - $3; total += d; if (d) printf "  %-8s %-16s %6d switches\n", $1, $2, d }
    END { printf "  all threads: %d context switches\n", total }'
SDK_PORT=$port PROGRAM_PID=$pid T740SIM="$BUILD/bin/t740-sim" CLK_TCK=$(getconf CLK_TCK) \
    NODE_PATH=$MODULES node "$ROOT/bench/sdk/figures.js"
