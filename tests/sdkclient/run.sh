#!/bin/bash
# Runs the desktop program on the simulated keyboard with its SDK server on
# a port the system chooses, and the client test against it.
# run.sh BIN_DIR NODE_DIR TEST_DIR
set -u
bin=$1 modules=$2 here=$3
if [ ! -d "$modules/node_modules/openrgb-sdk" ]; then
    echo "openrgb-sdk could not be installed from the npm registry: skipped"
    exit 77
fi
tmp=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/run XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
state=$tmp/keyboard.state
"$bin/t740lmx" --simulate="$state" --sdk-server=0 /Start 2>"$tmp/program.log" &
pid=$!
port=
for _ in $(seq 200); do
    port=$(sed -n 's/.*SDK server listening on .* port \([0-9]*\)$/\1/p' "$tmp/program.log")
    [ -n "$port" ] && break
    sleep 0.05
done
if [ -z "$port" ]; then
    echo "the program did not say where its SDK server listens:"
    cat "$tmp/program.log"
    exit 1
fi
SDK_PORT=$port SIM_STATE=$state T740CTL=$bin/t740ctl T740SIM=$bin/t740-sim \
    NODE_PATH=$modules/node_modules node "$here/client.js"
rc=$?
[ $rc -ne 0 ] && { echo "--- the program's log:"; cat "$tmp/program.log"; }
exit $rc
