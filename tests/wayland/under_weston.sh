#!/bin/sh
# Runs a command under a headless weston of its own: a private runtime
# folder and socket, a seat whose keys the test presses (the module named
# first), and the screenshooter open to its clients. Exit status 77 skips.
set -u
module=$1
shift
command -v weston >/dev/null || { echo "weston is missing (scripts/packages installs it)"; exit 77; }
dir=$(mktemp -d)
chmod 700 "$dir"
mkfifo "$dir/keys"
XDG_RUNTIME_DIR=$dir T740_WESTON_KEYS=$dir/keys weston --backend=headless-backend.so \
    --use-pixman --width=1400 --height=900 --socket=wayland-t740 --modules="$module" \
    --debug --idle-time=0 --no-config --log="$dir/weston.log" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$dir"' EXIT
i=0
while [ ! -S "$dir/wayland-t740" ]; do
    i=$((i + 1))
    if [ $i -gt 400 ] || ! kill -0 $pid 2>/dev/null; then
        echo "weston did not start:"
        cat "$dir/weston.log"
        exit 1
    fi
    sleep 0.05
done
# An absolute WAYLAND_DISPLAY: the test gives itself a runtime folder of its own.
WAYLAND_DISPLAY=$dir/wayland-t740 QT_QPA_PLATFORM=wayland T740_WESTON_KEYS=$dir/keys \
    XDG_RUNTIME_DIR=$dir "$@"
status=$?
[ $status -eq 0 ] || tail -n 20 "$dir/weston.log"
exit $status
