#!/bin/sh
# The desktop metadata as software centres and desktops read it: the AppStream
# file passes appstreamcli, names the project's version and offers the
# program for the keyboard's USB id; the menu and autostart entries pass
# desktop-file-validate and show the installed icon.
#   MetadataTest.sh DATA_DIR VERSION ICON_THEME_DIR
set -eu
DATA=$1
VERSION=$2
ICONS=$3
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
id=io.github.t740lmx.T740lmx
meta=$DATA/linux/$id.metainfo.xml
appstreamcli validate --no-net --explain "$meta" || fail "appstreamcli validate"
grep -q "<id>$id</id>" "$meta" || fail "the AppStream id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$meta" ||
    fail "the AppStream file does not launch $id.desktop"
grep -q '<modalias>usb:v0C45p5004d\*</modalias>' "$meta" || fail "no modalias of the keyboard"
grep -q "<release version=\"$VERSION\"" "$meta" || fail "no release entry for version $VERSION"
for entry in "$DATA/linux/$id.desktop" "$DATA/linux/t740lmx-autostart.desktop"; do
    desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
    grep -qx "Icon=$id" "$entry" || fail "$entry does not show the icon $id"
done
grep -qx 'Exec=t740lmx /Start' "$DATA/linux/t740lmx-autostart.desktop" ||
    fail "the autostart entry does not start into the tray"
for size in 16 22 24 32 48 64 128 256; do
    f=$ICONS/${size}x$size/apps/$id.png
    [ "$(identify -format '%wx%h' "$f")" = "${size}x$size" ] || fail "$f is not ${size}x$size"
done
grep -q '<svg' "$ICONS/scalable/apps/$id.svg" || fail "no scalable icon"
echo "metadata valid"
