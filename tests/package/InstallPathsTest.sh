#!/bin/sh
# Where `cmake --install --prefix P` puts each file, for a system prefix and
# a user's: everything under P (an absolute folder only where P is the
# system's own), the autostart entry where XDG looks, the udev rule where
# udev looks, and the transport libraries in a private folder.
#   InstallPathsTest.sh BUILD_DIR UDEV_RULES_DIR PRIVATE_LIBDIR
set -eu
BUILD=$1
UDEV_RULES=$2
PRIVATE=$3
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/t740-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

# The files an install to PREFIX writes, as absolute paths.
install_to() {
    dest=$work/dest$(echo "$1" | tr / _)
    DESTDIR=$dest cmake --install "$BUILD" --prefix "$1" >"$work/log" 2>&1 || {
        cat "$work/log" >&2
        fail "install to $1"
    }
    (cd "$dest" && find . ! -type d | sed 's/^\.//' | sort)
}
expect() { # LIST FILE...
    list=$1
    shift
    for f in "$@"; do echo "$list" | grep -qx "$f" || fail "$f is not installed"; done
}

system=$(install_to /usr)
expect "$system" /etc/xdg/autostart/io.github.t740lmx.T740lmx.desktop \
    "$UDEV_RULES/70-t740lmx.rules" \
    /usr/share/bash-completion/completions/t740ctl /usr/share/zsh/site-functions/_t740ctl \
    /usr/share/fish/vendor_completions.d/t740ctl.fish \
    "/usr/$PRIVATE/libportmux.so" "/usr/$PRIVATE/libportmux-sim.so"
outside=$(echo "$system" | grep -v -e '^/usr/' -e '^/etc/xdg/' -e "^$UDEV_RULES/" || true)
[ -z "$outside" ] || fail "a /usr install writes outside /usr: $outside"

user=/home/someone/.local
mine=$(install_to "$user")
outside=$(echo "$mine" | grep -v "^$user/" || true)
[ -z "$outside" ] || fail "an install to $user writes outside it: $outside"
expect "$mine" "$user/etc/xdg/autostart/io.github.t740lmx.T740lmx.desktop" \
    "$user/share/t740lmx/udev/70-t740lmx.rules" \
    "$user/share/bash-completion/completions/t740ctl" "$user/$PRIVATE/libportmux.so"
grep -q 'copy .*70-t740lmx.rules to /etc/udev/rules.d/' "$work/log" ||
    fail "the install does not say where the udev rule must go"

# Nothing in the public library folder, and the programs look in the private one.
echo "$system $mine" | tr ' ' '\n' | grep -E '/lib(/[^/]*-linux-gnu)?/lib[^/]*\.so' &&
    fail "a library in the public library folder"
readelf -d "$work/dest_usr/usr/bin/t740lmx" | grep -q "RUNPATH.*\\\$ORIGIN/../$PRIVATE\]" ||
    fail "t740lmx does not look in /usr/$PRIVATE"
echo "install paths as expected"
