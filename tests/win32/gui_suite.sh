#!/usr/bin/env bash
# The installer under Wine, driven like a user: packages built by the Linux
# mksetup on the Windows stub, the installer started on a private Xvfb
# display, every message box found by its window id (captions repeat),
# checked by its caption and answered with keystrokes; then the installed
# files, registry values, shortcuts, install log and exit codes are checked.
#
# Usage: gui_suite.sh SETUP.EXE MKSETUP HOLD_FILE.EXE WORKDIR
# Exit 0 when every case passes, 1 on a failure, 77 (skipped) without Wine.
# Keeps WORKDIR/confirmation.png, a screenshot of the confirmation box.
set -uo pipefail
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
stub=$(abs "$1") mksetup=$(abs "$2") holder=$(abs "$3") work=$4
here=$(cd "$(dirname "$0")" && pwd)
for tool in wine wineserver Xvfb xdotool import; do
    command -v $tool >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work"
work=$(cd "$work" && pwd)
. "$here/wine-env.sh"
wine_env "$work/wine"
wine_prefix || { echo "SKIPPED: no Wine prefix could be made"; exit 77; }

# A private X display; its number is chosen by the server.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
cleanup() {
    wineserver -k 2>/dev/null
    kill $xvfb 2>/dev/null
    wait $xvfb 2>/dev/null
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wine_warm 60

drive_c=$WINEPREFIX/drive_c
user=$(ls "$drive_c/users" | grep -v -x Public | head -1)
desktop=$drive_c/users/$user/Desktop
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }

# --- the installer and its boxes ---
declare -A seen=()
run_pid=
start() { # start SETUP: runs the installer in the background
    seen=() # X window ids of an earlier process may come again
    (cd "$(dirname "$1")" && exec wine "$(basename "$1")") >/dev/null 2>&1 &
    run_pid=$!
}
# answer CAPTION KEY [SHOT]: waits for a new box with this caption, answers it.
answer() {
    local caption=$1 key=$2 shot=${3:-} id= w
    for _ in $(seq 150); do
        for w in $(xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null); do
            [ -z "${seen[$w]:-}" ] && { id=$w; break; }
        done
        [ -n "$id" ] && break
        sleep 0.1
    done
    if [ -z "$id" ]; then fail "no box \"$caption\" appeared"; return 1; fi
    seen[$id]=1
    sleep 0.3
    [ -n "$shot" ] && import -window root "$shot" 2>/dev/null
    xdotool windowfocus --sync "$id" 2>/dev/null
    xdotool key --window "$id" "$key"
    echo "ok: box \"$caption\" (window $id) answered with $key"
}
# finish CODE: waits for the installer and checks its exit code.
finish() {
    local want=$1 code
    for _ in $(seq 300); do kill -0 $run_pid 2>/dev/null || break; sleep 0.1; done
    if kill -0 $run_pid 2>/dev/null; then
        fail "installer still running after 30 s"
        wineserver -k; wait $run_pid; wine_warm 60
        return
    fi
    wait $run_pid
    code=$?
    check "exit code $code, expected $want" [ "$code" = "$want" ]
}
no_new_box() { # no box of this caption besides those answered
    local w
    for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        [ -z "${seen[$w]:-}" ] && return 1
    done
    return 0
}
reg_value() { # reg_value KEY VALUE: the data of a REG_SZ value, or nothing
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_SZ *//p"
}

# --- payload and manifests ---
mkdir -p "$work/files"
printf 'uninstaller stand-in\r\n' >"$work/files/uninstall.exe"
head -c 30000 "$stub" >"$work/files/app.exe" # some binary content
printf 'Read me\r\n' >"$work/files/readme.txt"
printf '[wine]\r\nkey=1\r\n' >"$work/files/wtest.ini"
printf 'shared library stand-in' >"$work/files/wtest.dll"
printf 'settings' >"$work/files/settings.dat"
manifest() { # manifest TITLE: every place-holder, shortcuts, an uninstaller
    cat <<EOT
[setup]
title = $1
[entry]
source   = files/uninstall.exe
target   = <p>\\WineTest\\Uninstall.exe
startup  = $1
programs = Uninstall Wine Test
[entry]
source   = files/app.exe
target   = <P>\\WineTest\\App.exe
desktop  = ?$1
programs = $1
[entry]
source   = files/readme.txt
target   = <c>\\readme.txt
[entry]
source   = files/wtest.ini
target   = <w>\\wtest.ini
[entry]
source   = files/wtest.dll
target   = <s>\\wtest.dll
[entry]
source   = files/settings.dat
target   = <p>\\WineTest\\Backup\\<u>.dat
EOT
}
build() { # build TITLE OUT
    manifest "$1" >"$work/m.ini"
    (cd "$work" && "$mksetup" build m.ini "$2" --stub "$stub" >/dev/null) || fail "mksetup build $2"
}
mkdir -p "$drive_c/dist"
title="Wine Test App"
build "$title" "$drive_c/dist/setup.exe"
pf="$drive_c/Program Files/WineTest"

echo "== No to the confirmation"
start "$drive_c/dist/setup.exe"
answer "$title" n
answer "$title" Return   # the cancellation report
finish 0
check "nothing installed" [ ! -e "$pf" ]

echo "== full install (NT family)"
start "$drive_c/dist/setup.exe"
answer "$title" y "$work/confirmation.png"
answer "$title" y        # desktop shortcut question
finish 0
check "no further box" no_new_box "$title"
check "app installed, name lower-cased" cmp -s "$work/files/app.exe" "$pf/app.exe"
check "uninstaller installed" cmp -s "$work/files/uninstall.exe" "$pf/uninstall.exe"
check "<c> is the installer's folder" cmp -s "$work/files/readme.txt" "$drive_c/dist/readme.txt"
check "<w> is the Windows folder" cmp -s "$work/files/wtest.ini" "$drive_c/windows/wtest.ini"
check "<s> is its system folder" cmp -s "$work/files/wtest.dll" "$drive_c/windows/system/wtest.dll"
unique=$(ls "$pf/Backup" 2>/dev/null | head -1)
check "<u> gives an 8-digit hex name ($unique)" grep -Eq '^[0-9a-f]{8,}\.dat$' <<<"$unique"
check "desktop shortcut" [ -s "$desktop/$title.lnk" ]
programs=$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' Programs)
programs_unix=$(winepath -u "$programs" 2>/dev/null)
check "programs shortcuts" [ -s "$programs_unix/$title.lnk" -a -s "$programs_unix/Uninstall Wine Test.lnk" ]
check "shortcut names its target" grep -aqi 'app.exe' "$desktop/$title.lnk"
key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Uninstall\'"$title"
check "DisplayName" [ "$(reg_value "$key" DisplayName)" = "$title" ]
check "UninstallString" [ "$(reg_value "$key" UninstallString)" = 'c:\program files\winetest\uninstall.exe' ]
log=$pf/uninstall.dat
if [ -f "$log" ]; then
    mapfile -t lines < <(tr -d '\r' <"$log")
    check "log line 1 is the key" [ "${lines[0]}" = '\Software\Microsoft\Windows NT\CurrentVersion\Uninstall\'"$title" ]
    check "log lists the uninstaller" grep -qx 'c:\\program files\\winetest\\uninstall.exe' <<<"$(printf '%s\n' "${lines[@]}")"
    check "log lists the desktop shortcut" grep -q "Desktop\\\\$title.lnk" <<<"$(printf '%s\n' "${lines[@]}")"
    check "log has 10 lines (key, 3 shortcuts, 6 files)" [ ${#lines[@]} = 10 ]
    check "log lines end in CR LF" [ "$(grep -c $'\r$' "$log")" = 10 ]
else
    fail "no install log"
fi

echo "== a file held open by another process"
printf 'old' >"$pf/app.exe"
rm -f "$work/ready" "$work/release"
wine "$holder" 'c:\program files\winetest\app.exe' "$(winepath -w "$work/ready")" \
    "$(winepath -w "$work/release")" >/dev/null 2>&1 &
holder_pid=$!
for _ in $(seq 100); do [ -e "$work/ready" ] && break; sleep 0.1; done
start "$drive_c/dist/setup.exe"
answer "$title" y
answer "$title" y        # desktop shortcut question
answer "$title" Return   # the report: file in use, completed with errors
finish 0
touch "$work/release"
wait $holder_pid
check "held file untouched" [ "$(cat "$pf/app.exe")" = old ]
check "later entries installed" [ -f "$drive_c/windows/system/wtest.dll" ]
check "install log deleted after errors" [ ! -e "$log" ]

echo "== a bad checksum in the second entry"
rm -rf "$pf" "$drive_c/dist/readme.txt"
build "$title" "$work/good.exe"
offset=$("$mksetup" list "$work/good.exe" | sed -n 's/.*entry 2.*//; /block:/{s/.*block: *\([0-9]*\) bytes at offset \([0-9]*\).*/\1 \2/p}' | sed -n 2p)
set -- $offset
# A byte in the middle of the coded data: the last one may hold only padding
# bits past the stream's end, and flipping those changes nothing (app.exe is
# the start of the stub, so its coded form varies from build to build).
mid=$(($2 + $1 / 2))
cp "$work/good.exe" "$drive_c/dist/bad.exe"
byte=$(od -An -tu1 -j$mid -N1 "$work/good.exe" | tr -d ' ')
printf "$(printf '\\%03o' $((byte ^ 0x55)))" | dd of="$drive_c/dist/bad.exe" bs=1 seek=$mid conv=notrunc 2>/dev/null
start "$drive_c/dist/bad.exe"
answer "$title" y
answer "$title" y        # desktop shortcut question of entry 2
answer "$title" Return   # the report: extract failed
finish 0
check "entry 3 never read" [ ! -e "$drive_c/dist/readme.txt" ]
check "entry 2 stays as far as written" [ -e "$pf/app.exe" ]

echo "== the top-level error handler"
cp "$work/good.exe" "$drive_c/dist/broken.exe"
# The run code byte of entry 1 follows its target path and `|`.
pos=$(grep -abo '<p>\\WineTest\\Uninstall.exe|' "$drive_c/dist/broken.exe" | tail -1 | cut -d: -f1)
printf 'x' | dd of="$drive_c/dist/broken.exe" bs=1 seek=$((pos + 27)) conv=notrunc 2>/dev/null
start "$drive_c/dist/broken.exe"
answer "$title" y
answer "Application Error" Return
finish 1

echo "== Windows 95 family (win98)"
wineserver -k; wineserver -w
wine reg add 'HKCU\Software\Wine' /v Version /d win98 /f >/dev/null 2>&1
wine_warm 60
rm -rf "$pf"
title98="Wine Test 98"
build "$title98" "$drive_c/dist/setup98.exe"
start "$drive_c/dist/setup98.exe"
answer "$title98" y
answer "$title98" y
finish 0
key98='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\'"$title98"
check "platform 1: uninstall key of the 95 family" [ "$(reg_value "$key98" DisplayName)" = "$title98" ]
check "platform 1: log names that key" grep -q '^\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\' "$pf/uninstall.dat"
check "platform 1: files installed" cmp -s "$work/files/app.exe" "$pf/app.exe"

echo "== $failures failure(s)"
[ -f "$work/confirmation.png" ] && echo "screenshot: $work/confirmation.png"
[ $failures = 0 ]
