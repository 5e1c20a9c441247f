#!/usr/bin/env bash
# Installs the built Debian package into a throw-away root and uses it there as an ordinary user
# would: the root is the machine's own system seen through an overlay that lives in memory, in a
# mount namespace of this test's own, so the machine itself never sees the package. Inside it,
# dpkg installs the package as root; then the user "trader" starts TickSieve through its menu
# entry on a virtual display (user-steps.sh). Needs root and a kernel that lets root mount an
# overlay in new mount and network namespaces; skipped (77) where that is not so.
# Usage: check-package-root.sh BUILD_DIR SCREEN_TOOL PROBE_PLUGINS SCREENSHOT_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd) tool=$2 plugins=$3 shots=$4

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

if [[ -z ${PACKAGE_ROOT_INNER:-} ]]; then
    [[ $(id -u) == 0 ]] || skip "installing a package into a root of its own needs root"
    for t in unshare chroot dpkg cpack useradd Xvfb openbox xdotool xwininfo xprop dbus-run-session dbus-send; do
        command -v "$t" >/dev/null || skip "$t is not installed"
    done
    work=$(mktemp -d "${TMPDIR:-/tmp}/ticksieve-package-root.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    start=$SECONDS
    (cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; fail "cpack -G DEB"; }
    echo "package built ($((SECONDS - start)) s)"
    # A network namespace of its own too: the X server and the session bus inside use the abstract
    # socket names of their own namespace, never those of the displays of tests running beside it.
    PACKAGE_ROOT_INNER=1 PACKAGE_ROOT_WORK=$work unshare --mount --net --propagation private -- "$0" "$@"
    exit $?
fi

work=$PACKAGE_ROOT_WORK
debs=("$work"/package/*.deb)
[[ -f ${debs[0]} ]] || fail "no package was made"

# The throw-away root: the system as it is below, every change in memory above.
layer=$work/layer
mkdir -p "$layer"
mount -t tmpfs -o size=2g tmpfs "$layer" || skip "no tmpfs can be mounted here"
mkdir -p "$layer/upper" "$layer/work" "$layer/root"
root=$layer/root
mount -t overlay overlay -o "lowerdir=/,upperdir=$layer/upper,workdir=$layer/work" "$root" ||
    skip "no overlay of the system can be mounted here"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
# The test's own tools (the probe and the screen tool) and scripts, read-only, where they are.
for folder in "$build" "$here/../.."; do
    folder=$(cd "$folder" && pwd)
    mkdir -p "$root$folder"
    mount --bind "$folder" "$root$folder" && mount -o remount,bind,ro "$root$folder"
done
# No machine-wide session of the system leaks in.
[[ -f $root/etc/machine-id ]] || dbus-uuidgen --ensure="$root/etc/machine-id" 2>/dev/null || true

start=$SECONDS
cp "${debs[0]}" "$root/tmp/ticksieve.deb"
chroot "$root" dpkg -i /tmp/ticksieve.deb >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i in the throw-away root"; }
echo "installed with dpkg into the throw-away root ($((SECONDS - start)) s)"
touch "$work/installed"
[[ ! -e /opt/ticksieve/TickSieve/ticksieve || $(readlink -f /usr/bin/ticksieve) != /opt/ticksieve/* ]] ||
    echo "note: this machine has a TickSieve installation of its own; the test uses the one in its root"
[[ $(stat -c %U "$root/opt/ticksieve/TickSieve") == root ]] || fail "the program folder does not belong to root"

chroot "$root" useradd --create-home --shell /bin/bash trader || fail "useradd trader"
user_shots=/tmp/screenshots
mkdir -p "$root$user_shots" && chroot "$root" chown trader:trader "$user_shots"
start=$SECONDS
chroot --userspec=trader:trader "$root" /usr/bin/env -i HOME=/home/trader USER=trader LOGNAME=trader \
    PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 SCREEN_TOOL="$tool" SCREEN_PLUGINS="$plugins" \
    SCREEN_SHOTS="$user_shots" SCREEN_LIB="$(cd "$here/../screen" && pwd)/lib.sh" \
    dbus-run-session -- bash "$here/user-steps.sh" 2>&1 | grep --line-buffered -v 'Failed to set fd limit'
status=${PIPESTATUS[0]}
echo "the user's steps took $((SECONDS - start)) s"

rm -rf "$shots" && mkdir -p "$shots" && cp -r "$root$user_shots/." "$shots/" && echo "screenshots: $shots"
# What the user's session left in the installation and in the user's home.
echo "files the user made:"
(cd "$root/home/trader" && find .local .config -type f 2>/dev/null | sort | sed 's/^/  ~\//')
made=$(find "$layer/upper/opt" -newer "$work/installed" 2>/dev/null || true)
[[ -z $made ]] || { echo "$made"; fail "the user's session wrote into the installation"; }
exit "$status"
