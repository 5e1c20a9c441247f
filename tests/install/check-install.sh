#!/usr/bin/env bash
# Installs the build into a throw-away prefix (with a space in its path) and checks the layout,
# builds the Debian package and checks its control data and content, unpacks it and checks the
# same layout there, and runs the installed and the unpacked program's Tools-menu job (and the
# installed program's library job, started through its link in bin/).
# Usage: check-install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed."; exit 77; }
done
[[ -x $build/stage/TickSieve/ticksieve && -x $build/stage/broker-standin ]] ||
    fail "build the programs first (cmake --build $build)"

work=$(mktemp -d "${TMPDIR:-/tmp}/ticksieve-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

# name:command relative to the prefix:icon ("-" for none). The ticksieve command is the launcher
# (host first, then the program); the others are links to the host's programs.
programs=(ticksieve:bin/ticksieve:ticksieve broker-standin:broker-standin:ticksieve-standin
          broker-standin-cli:broker-standin-cli:-)

# check_layout ROOT NAMED_PREFIX: the installation found at ROOT, whose desktop entries must
# name the programs under NAMED_PREFIX (the same folder, or where the package puts it).
check_layout() {
    local root=$1 named=$2 entry name program icon desktop exec
    [[ -s $root/TickSieve/Readme.htm ]] || fail "$root: no TickSieve/Readme.htm"
    [[ -s $root/TickSieve/help/index.html ]] || fail "$root: no help pages in TickSieve/help"
    [[ -d $root/Formulas ]] || fail "$root: no Formulas folder beside the program folder"
    [[ -f $root/TickSieve/ticksieve && -x $root/TickSieve/ticksieve ]] || fail "$root: no program TickSieve/ticksieve"
    for entry in "${programs[@]}"; do
        IFS=: read -r name program icon <<<"$entry"
        [[ -f $root/$program && -x $root/$program ]] || fail "$root: $program missing or not executable"
        [[ $program == bin/* ]] ||
            [[ -L $root/bin/$name && $(readlink -f "$root/bin/$name") == "$(readlink -f "$root/$program")" ]] ||
            fail "$root: bin/$name does not lead to $program"
        [[ -s $root/share/man/man1/$name.1.gz ]] || fail "$root: no manual page for $name"
        [[ $icon == - ]] && continue
        desktop=$root/share/applications/$name.desktop
        [[ -f $desktop ]] || fail "$root: no desktop entry $name.desktop"
        exec="$named/$program"
        [[ $exec =~ ^[A-Za-z0-9/._+-]+$ ]] || exec="\"$exec\""
        grep -qxF "Exec=$exec" "$desktop" || fail "$desktop: Exec is not $exec: $(grep '^Exec=' "$desktop")"
        grep -qxF "Icon=$icon" "$desktop" || fail "$desktop: Icon is not $icon"
        [[ -s $root/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "$root: no scalable icon $icon"
        for size in 48 128 256; do
            [[ -s $root/share/icons/hicolor/${size}x${size}/apps/$icon.png ]] || fail "$root: no ${size}px icon $icon"
        done
        if command -v desktop-file-validate >/dev/null; then
            desktop-file-validate "$desktop" || fail "$desktop is not a valid desktop entry"
        fi
    done
}

# check_tools_job HOST PROGRAM: the host puts TickSieve and another tool on its Tools menu, then
# PROGRAM U takes TickSieve off again and leaves the other tool. The job opens no window, but
# the program still starts its toolkit, so it runs on the offscreen platform.
check_tools_job() {
    local host=$1 program=$2 home
    home=$(mktemp -d "$work/home.XXXXXX")
    mkdir -p "$home/config" "$home/runtime"
    chmod 700 "$home/runtime"
    local environment=(env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=offscreen
                       "XDG_CONFIG_HOME=$home/config" "XDG_CONFIG_DIRS=$home/etc"
                       "XDG_RUNTIME_DIR=$home/runtime")
    "${environment[@]}" "$host" --register-tool "TickSieve=$program" || fail "$host --register-tool failed"
    "${environment[@]}" "$host" --register-tool "Other=/bin/true" || fail "$host --register-tool failed"
    local store=$home/config/ticksieve/registry.ini
    grep -qx 'Count=dword:2' "$store" || fail "the host did not register two tools in $store"
    "${environment[@]}" "$program" U || fail "$program U ended with $?"
    ! grep -q 'Name=text:TickSieve$' "$store" || fail "$program U left TickSieve on the Tools menu"
    grep -qx 'Count=dword:1' "$store" && grep -qx '0Name=text:Other' "$store" ||
        fail "$program U did not leave the other tool as the only one: $(cat "$store")"
}

# 1. cmake --install into a prefix whose path has a space.
mkdir -p "$work/upgrade-runtime" && chmod 700 "$work/upgrade-runtime"
prefix="$work/Install Here"
start=$SECONDS
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install"; }
check_layout "$prefix" "$prefix"
check_tools_job "$prefix/bin/broker-standin" "$prefix/bin/ticksieve"
# Started through its link, the program still takes its own folder as the program folder: the
# library job finds the scan library there (a damaged one here) and leaves its backup beside it.
: >"$prefix/TickSieve/SIEVES"
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "XDG_CONFIG_HOME=$work/upgrade-config" \
    "XDG_RUNTIME_DIR=$work/upgrade-runtime" "$prefix/bin/ticksieve" I >"$work/upgrade.log" 2>&1 || true
compgen -G "$prefix/TickSieve/SIEVE.*" >/dev/null ||
    fail "ticksieve I started through bin/ did not work in the program folder: $(cat "$work/upgrade.log")"
echo "cmake --install: layout and program checked ($((SECONDS - start)) s)"

# 2. The Debian package.
start=$SECONDS
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB"; }
debs=("$work"/package/*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack made ${#debs[@]} packages: ${debs[*]}"
deb=${debs[0]}
[[ $(dpkg-deb -f "$deb" Package) == ticksieve ]] || fail "package name is $(dpkg-deb -f "$deb" Package)"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version is $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6dbus6 libc6; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
[[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "the package has no maintainer"

# Everything lies in the installation folder or is a link into it from the system's folders.
dpkg-deb -c "$deb" >"$work/content"
allowed='^\./(opt/(ticksieve/.*)?|usr/|usr/bin/.*|usr/share/|usr/share/(applications|icons|man|doc)/.*)?$'
stray=$(awk '{print $6}' "$work/content" | grep -vE "$allowed" || true)
[[ -z $stray ]] || fail "files outside the installation folder: $stray"
grep -qE ' \./usr/bin/ticksieve -> /opt/ticksieve/bin/ticksieve$' "$work/content" ||
    fail "the package has no /usr/bin/ticksieve link to the launcher"
for page in ticksieve broker-standin broker-standin-cli; do
    grep -qE "^-.* \./usr/share/man/man1/$page\.1\.gz$" "$work/content" || fail "the package has no manual page $page"
done
for doc in copyright changelog.gz; do
    grep -qE "^-.* \./usr/share/doc/ticksieve/$doc$" "$work/content" || fail "the package has no $doc"
done
# Lintian finds nothing but the installation folder in /opt that the layout needs.
if command -v lintian >/dev/null; then
    tags=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep -v ' dir-or-file-in-opt ' || true)
    [[ -z $tags ]] || fail "lintian: $tags"
fi

dpkg-deb -x "$deb" "$work/root"
check_layout "$work/root/opt/ticksieve" /opt/ticksieve
while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    [[ $target == /opt/ticksieve/* && -e $work/root$target ]] ||
        fail "${link#"$work/root"} leads to $target, not into the package"
done < <(find "$work/root/usr" -type l -print0)
check_tools_job "$work/root/opt/ticksieve/broker-standin" "$work/root/opt/ticksieve/TickSieve/ticksieve"
echo "Debian package $(basename "$deb"): content and unpacked program checked ($((SECONDS - start)) s)"
