#!/usr/bin/env bash
# TickSieve's Windows installer under wine (windows without a display, wine's null driver):
#   run-wine-installer.sh <Windows build folder> <work folder>   (WINEPREFIX: a fresh prefix of its own)
# It builds TickSieve-<version>-setup.exe, installs it silently into the host double's folder (found
# from the host's registration), checks the program folder and the Tools entry, starts the installed
# program against the host (it docks), then uninstalls: "U" has taken the Tools entry off, the
# installed files are gone and what the user made is kept.
set -uo pipefail
build=$(realpath "$1")
work=$(realpath -m "$2")
mkdir -p "$work"
: "${WINEPREFIX:?a wine prefix of its own}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
here=$(cd "$(dirname "$0")" && pwd)
source "$(dirname "$0")/wine-test-lib.sh"
finish() {
    wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w 2>/dev/null || true
}
trap finish EXIT

setup=$("$here/../../packaging/windows/make-installer.sh" "$build" "$work/out") || { echo "FAIL: the installer was not built"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ $(basename "$setup") == "TickSieve-$version-setup.exe" ]] || fail "the installer is named $(basename "$setup")"
cp "$setup" "$build/"
echo "built $(basename "$setup") ($(($(stat -c %s "$setup") / 1024)) KiB)"

wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wineserver -w

# The host, installed in a folder with a space in its name, registered as the automation server.
host="$work/drive/Program Files/AmiBroker"
mkdir -p "$host"
cp "$build/tests/windows/host-double.exe" "$host/"
hostw=$(winepath -w "$host" 2>/dev/null)
probe_exe=$build/tests/windows/window-probe.exe
wine "$host/host-double.exe" --register >/dev/null 2>&1 || fail "the host double could not register its class"
tools='HKCU\SOFTWARE\TJP\Broker\Custom Tools'
wine reg add "$tools" /v Count /t REG_DWORD /d 1 /f >/dev/null 2>&1
wine reg add "$tools" /v 0Name /d Editor /f >/dev/null 2>&1
wineserver -w
tools_list() { wine reg query "$tools" 2>/dev/null | tr -d '\r' | tr -s ' '; }

echo "== silent install"
wine "$setup" /S >"$work/setup.out" 2>&1 || fail "the installer ended with $?"
wineserver -w
program="$host/TickSieve"
for file in ticksieve.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll libgcc_s_seh-1.dll \
    libwinpthread-1.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll help/index.html Readme.htm Uninstall.exe; do
    [[ -f "$program/$file" ]] || fail "not installed: TickSieve/$file"
done
[[ -d "$host/Formulas" ]] || fail "no Formulas folder beside the program folder"
list=$(tools_list)
grep -q 'Count REG_DWORD 0x2' <<<"$list" && grep -q '1Name REG_SZ TickSieve' <<<"$list" &&
    grep -qF "1Command REG_SZ $hostw\\TickSieve\\ticksieve.exe" <<<"$list" && echo "installed, on the host's Tools menu" ||
    fail "the Tools list after installing: $(tr '\n' ';' <<<"$list")"

echo "== the installed program starts and docks into the host"
wine "$host/host-double.exe" --database 'C:\Data\Demo' --log "$(winepath -w "$work/host.log")" >/dev/null 2>&1 &
wait_for 15000 grep -q '^Started ' "$work/host.log" || fail "the host double did not start"
(cd "$program" && exec wine ./ticksieve.exe) >"$work/ticksieve.out" 2>&1 &
ticksieve=$!
wait_for 20000 probe_has '^  .*|TickSieve$' 'AmiBroker - Demo' && echo "the installed TickSieve docked into the host" ||
    fail "the installed TickSieve did not dock: $(probe 'AmiBroker - Demo' | tr '\n' ';')"
probe --close 'AmiBroker - Demo' >/dev/null
wait_for 15000 not kill -0 "$ticksieve" && echo "it ended with the host" || fail "TickSieve still runs after the host closed"

echo "== uninstall"
echo "saved scans" >"$program/SIEVES" # what the user made stays
wine "$program/Uninstall.exe" /S >"$work/uninstall.out" 2>&1 || fail "the uninstaller ended with $?"
# The uninstaller runs on from a copy of itself.
wait_for 30000 not test -e "$program/ticksieve.exe" || fail "ticksieve.exe is still installed"
wait_for 10000 not test -e "$program/Uninstall.exe"
wineserver -w
left=$(cd "$program" && find . -mindepth 1 | sort | tr '\n' ' ')
[[ "$left" == "./SIEVES " ]] && echo "uninstalled; the scan library is kept" || fail "left in the program folder: $left"
[[ -f "$host/host-double.exe" && -d "$host/Formulas" ]] || fail "the uninstaller removed the host's own files"
list=$(tools_list)
grep -q 'Count REG_DWORD 0x1' <<<"$list" && grep -q '0Name REG_SZ Editor' <<<"$list" &&
    echo "\"U\" took TickSieve off the host's Tools menu" || fail "the Tools list after uninstalling: $(tr '\n' ';' <<<"$list")"
wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TickSieve' >/dev/null 2>&1 &&
    fail "the uninstall entry is still there"

((failures == 0)) && echo "wine installer: passed" || echo "wine installer: $failures failures"
exit $((failures > 0))
