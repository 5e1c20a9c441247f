#!/usr/bin/env bash
# Builds TickSieve's Windows installer from a Windows build (scripts/test-windows makes one):
#   packaging/windows/make-installer.sh <Windows build folder> <output folder>
# prints the path of TickSieve-<version>-setup.exe. Needs makensis (Debian: nsis).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
out=$(realpath -m "$2")
mkdir -p "$out"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || { echo "make-installer: no version in $build/CMakeCache.txt" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ticksieve-installer.XXXXXX")
trap 'rm -rf "$work"' EXIT
[[ -n "${TICKSIEVE_KEEP_INSTALLER_WORK:-}" ]] && trap - EXIT
cmake --install "$build" --prefix "$work/root" >"$work/install.log"
program=$work/root/TickSieve
[[ -f "$program/ticksieve.exe" ]] || { echo "make-installer: the build installs no ticksieve.exe" >&2; exit 1; }

# The files to install and, in reverse, to remove: only what this installer put there.
windows() { tr '/' '\\' <<<"$1"; }
: >"$work/files.nsh"
: >"$work/remove.nsh"
while IFS= read -r folder; do
    relative=${folder#"$program"}
    relative=${relative#/}
    echo "SetOutPath \"\$INSTDIR\\TickSieve${relative:+\\$(windows "$relative")}\"" >>"$work/files.nsh"
    find "$folder" -maxdepth 1 -type f | sort | while IFS= read -r file; do
        echo "File \"$file\"" >>"$work/files.nsh"
        echo "Delete \"\$INSTDIR\\$(windows "${file#"$program"/}")\"" >>"$work/remove.nsh"
    done
done < <(find "$program" -type d | sort)
find "$program" -mindepth 1 -type d | sort -r | while IFS= read -r folder; do
    echo "RMDir \"\$INSTDIR\\$(windows "${folder#"$program"/}")\"" >>"$work/remove.nsh"
done

setup="$out/TickSieve-$version-setup.exe"
makensis -V2 -DVERSION="$version" -DOUTFILE="$setup" -DFILES="$work/files.nsh" -DREMOVE="$work/remove.nsh" \
    "$here/TickSieve.nsi" >"$work/makensis.log" 2>&1 || { cat "$work/makensis.log" >&2; exit 1; }
echo "$setup"
