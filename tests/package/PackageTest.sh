#!/bin/sh
# The Debian package of this build tree, as a packager and a user meet it:
# lintian finds no error; it installs into a throwaway dpkg root (its
# dependencies checked against this system's installed packages); the
# installed programs run; removal leaves only its conffile, and purging
# leaves nothing.
#   PackageTest.sh SOURCE_DIR BUILD_DIR
set -eu
SRC=$1
BUILD=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/t740-package.XXXXXX")
gui=""
cleanup() {
    [ -z "$gui" ] || kill "$gui" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

deb=$("$SRC/scripts/package" --from "$BUILD" --out "$work/out" | tail -n 1)
[ -f "$deb" ] || fail "no package made"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# lintian refuses no tag as root, but says so on every run.
lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root' ||
    true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"

# The throwaway root knows the packages the package depends on as this
# system has them, so dpkg checks its Depends for real.
root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
deps=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*//; s/|.*//; s/ //g')
# shellcheck disable=SC2086
dpkg-query -s $deps >"$admin/status" || fail "a dependency is not installed here: $deps"
# shellcheck disable=SC2086
for p in $(dpkg-query -W -f '${binary:Package}\n' $deps); do : >"$admin/info/$p.list"; done
dpkg="dpkg --root=$root --log=$work/dpkg.log"
$dpkg -i "$deb" >"$work/install.log" 2>&1 || {
    cat "$work/install.log" >&2
    fail "dpkg -i failed"
}

# Every file in the root is the package's, as dpkg lists it.
(cd "$root" && find . -path ./var -prune -o ! -type d -print | sed 's/^\.//' | sort) >"$work/files"
$dpkg -L t740lmx | sort >"$work/listed"
missing=$(comm -23 "$work/files" "$work/listed")
[ -z "$missing" ] || fail "files not listed by dpkg: $missing"
for f in /usr/bin/t740lmx /usr/bin/t740ctl /usr/bin/t740-sim \
    /etc/xdg/autostart/io.github.t740lmx.T740lmx.desktop /lib/udev/rules.d/70-t740lmx.rules \
    /usr/share/applications/io.github.t740lmx.T740lmx.desktop \
    /usr/share/metainfo/io.github.t740lmx.T740lmx.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/io.github.t740lmx.T740lmx.svg \
    /usr/share/man/man1/t740-sim.1.gz; do
    grep -qx "$f" "$work/files" || fail "$f is not installed"
done

# The installed programs, each in a home of its own, with the transport
# library found in the package's private folder.
unset T740LMX_PORTMUX T740LMX_SIM T740LMX_SIM_SOCKET T740LMX_SIM_STATE
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/config \
    XDG_DATA_HOME=$work/home/data QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
bin=$root/usr/bin
"$bin/t740ctl" --version | grep -q '^t740ctl [0-9]' || fail "t740ctl --version"
"$bin/t740ctl" --simulate info >"$work/info" 2>&1 || {
    cat "$work/info" >&2
    fail "t740ctl --simulate info"
}
"$bin/t740-sim" --help | grep -q 'simulated' || fail "t740-sim --help"
"$bin/t740lmx" --simulate /Start >"$work/gui.log" 2>&1 &
gui=$!
i=0
while [ ! -S "$XDG_RUNTIME_DIR/PD27T31C.sock" ]; do
    kill -0 "$gui" 2>/dev/null || {
        cat "$work/gui.log" >&2
        fail "t740lmx ended at its start"
    }
    i=$((i + 1))
    [ $i -lt 200 ] || fail "t740lmx never listened for a second start"
    sleep 0.1
done
"$bin/t740lmx" /Kill || fail "t740lmx /Kill"
wait "$gui" || fail "t740lmx ended with status $?"
gui=""
! grep -qi 'cannot' "$work/gui.log" || {
    cat "$work/gui.log" >&2
    fail "t740lmx complained"
}

# Removal keeps the conffile (an administrator's edit survives); a purge
# takes it too, and then nothing of the package is left.
$dpkg -r t740lmx >"$work/remove.log" 2>&1 || fail "dpkg -r failed"
left=$(cd "$root" && find . -path ./var -prune -o ! -type d -print)
[ "$left" = "./etc/xdg/autostart/io.github.t740lmx.T740lmx.desktop" ] ||
    fail "dpkg -r left: $left"
$dpkg -P t740lmx >"$work/purge.log" 2>&1 || fail "dpkg -P failed"
left=$(cd "$root" && find . -mindepth 1 -path ./var -prune -o -print)
[ -z "$left" ] || fail "dpkg -P left: $left"
$dpkg -s t740lmx >/dev/null 2>&1 && fail "dpkg still knows the package"
echo "installed, ran and removed cleanly"
