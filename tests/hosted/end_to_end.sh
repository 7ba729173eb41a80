#!/usr/bin/env bash
# End to end: packages built with mksetup, installed by the hosted installer
# into machine folders under a temporary folder, checked byte for byte (files,
# messagebox.log, shell.log, registry.reg, the install log, shortcuts through
# lnkinfo), plus mksetup's list, test and extract and its refusals.
#
# Usage: end_to_end.sh MKSETUP SETUP
set -u
mksetup=$1
stub=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0

bad() { echo "FAIL: $*"; fail=1; }
# same FILE EXPECTED-FILE what
same() {
    if ! cmp -s "$1" "$2"; then
        bad "$3"
        diff <(od -c "$2") <(od -c "$1") | head -20
    fi
}
# lines FILE LINE... : FILE holds exactly these lines, each ended by CR LF.
crlf_lines() { local f=$1; shift; printf '%s\r\n' "$@" >"$dir/expected"; same "$f" "$dir/expected" "$f"; }
lf_lines() { local f=$1; shift; printf '%s\n' "$@" >"$dir/expected"; same "$f" "$dir/expected" "$f"; }
tree() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }
run() { # expected-status description command...
    local want=$1 what=$2; shift 2
    "$@" >"$dir/out.log" 2>&1
    local got=$?
    [ "$got" = "$want" ] || { bad "$what: exit status $got, expected $want"; cat "$dir/out.log"; }
}

# --- content and manifest -----------------------------------------------------
mkdir -p "$dir/src"
printf 'uninstaller' >"$dir/src/uninstall.exe"
head -c 3000 /dev/zero | tr '\0' 'A' >"$dir/src/full.exe"
printf '[full]\r\nkey=1\r\n' >"$dir/src/full.ini"
printf 'dll\x00\x01\x02\xff' >"$dir/src/full.dll"
printf 'data in the installer folder' >"$dir/src/data.txt"
printf 'dated\r\n' >"$dir/src/dated.txt"
: >"$dir/src/empty.dat"

# Blocks are LH5 by default; until that codec is built, RLE stands in.
printf '[entry]\nsource = src/full.ini\ntarget = x\n' >"$dir/probe.ini"
: >"$dir/empty-stub"
default_method=""
if ! { "$mksetup" build --stub "$dir/empty-stub" "$dir/probe.ini" "$dir/probe" &&
       "$mksetup" test "$dir/probe"; } >/dev/null 2>&1; then
    echo "note: LH5 is not built; blocks use RLE"
    default_method="method = RLE"
fi

cat >"$dir/full.ini" <<INI
; every place-holder and every kind of shortcut
[setup]
title = Full Test

[entry]
source   = src/uninstall.exe
target   = <p>\\Full\\Uninstall.EXE
startup  = Full Test
programs = Uninstall Full
method   = NON

[entry]
source    = src/full.exe
target    = "  <P>\\Full\\Full.exe	"
desktop   = ?Full
startup   = Full Startup
programs  = Full
startmenu = Full Menu
sendto    = ?Full SendTo
$default_method

[entry]
source = src/full.ini
target = <w>\\Full.ini
method = RLE

[entry]
source = src/full.dll
target = <S>\\full.dll
$default_method

[entry]
source = src/data.txt
target = <c>\\data.txt
$default_method

[entry]
source = src/dated.txt
target = \\Docs\\<u>.txt
run    = 2
$default_method

[entry]
source = src/empty.dat
target = <p>\\Full\\empty.dat
INI

run 0 "mksetup build" "$mksetup" build "$dir/full.ini" "$dir/full-setup"
run 0 "mksetup test" "$mksetup" test "$dir/full-setup"
run 0 "mksetup list" "$mksetup" list "$dir/full-setup"
grep -q '^title: "Full Test"$' "$dir/out.log" || bad "list shows the title"
grep -q '^entry 2: "  <P>\\Full\\Full.exe\\x09"$' "$dir/out.log" || bad "list shows a target with its blanks"
grep -q '  sendto:     "?Full SendTo"' "$dir/out.log" || bad "list shows the SendTo field"
grep -q 'block:      32 bytes at offset [0-9]*, method NON, expanded 11 bytes, checksum 0x000004B1' "$dir/out.log" || bad "list shows method and checksum"
cmp -s <(head -c "$(stat -c %s "$stub")" "$dir/full-setup") "$stub" || bad "the installer begins with the stub"
[ -x "$dir/full-setup" ] || bad "the installer is executable"

# --- a full install, the installer on drive D: of the machine -------------------
m="$dir/m1"
mkdir -p "$m/d/setup"
cp "$dir/full-setup" "$m/d/setup/Setup.exe"
run 0 "full install" env SETUP_MACHINE="$m" SETUP_ANSWERS=yes,yes,no SETUP_DATE=2000-01-01 \
    SETUP_DRIVE_TYPES=a=removable "$m/d/setup/Setup.exe"

tree "$m" >"$dir/tree"
cat >"$dir/expected-tree" <<'TREE'
./c
./c/Program Files
./c/Program Files/Full
./c/Program Files/Full/empty.dat
./c/Program Files/Full/full.exe
./c/Program Files/Full/uninstall.dat
./c/Program Files/Full/uninstall.exe
./c/Users
./c/Users/User
./c/Users/User/Desktop
./c/Users/User/Desktop/Full.lnk
./c/Users/User/SendTo
./c/Users/User/Start Menu
./c/Users/User/Start Menu/Full Menu.lnk
./c/Users/User/Start Menu/Programs
./c/Users/User/Start Menu/Programs/Full.lnk
./c/Users/User/Start Menu/Programs/Startup
./c/Users/User/Start Menu/Programs/Startup/Full Startup.lnk
./c/Users/User/Start Menu/Programs/Uninstall Full.lnk
./c/Windows
./c/Windows/System
./c/Windows/System/full.dll
./c/Windows/full.ini
./d
./d/Docs
./d/Docs/d9b640c0.txt
./d/setup
./d/setup/Setup.exe
./d/setup/data.txt
./messagebox.log
./registry.reg
./shell.log
TREE
same "$dir/tree" "$dir/expected-tree" "installed tree"

same "$m/c/Program Files/Full/uninstall.exe" "$dir/src/uninstall.exe" "uninstall.exe content"
same "$m/c/Program Files/Full/full.exe" "$dir/src/full.exe" "full.exe content"
same "$m/c/Windows/full.ini" "$dir/src/full.ini" "full.ini content"
same "$m/c/Windows/System/full.dll" "$dir/src/full.dll" "full.dll content"
same "$m/d/setup/data.txt" "$dir/src/data.txt" "<c> file content"
same "$m/d/Docs/d9b640c0.txt" "$dir/src/dated.txt" "<u> file content"
same "$m/c/Program Files/Full/empty.dat" "$dir/src/empty.dat" "empty file"

lf_lines "$m/messagebox.log" \
 '{"caption":"Full Test","flags":262180,"answer":6,"text":"You are about to install:     \r\r\"Full Test\"\r\rDo you want to continue?"}' \
 '{"caption":"Full Test","flags":262180,"answer":6,"text":"Do you want to create a Desktop shortcut for\rFull?"}' \
 '{"caption":"Full Test","flags":262180,"answer":7,"text":"Do you want to create a SendTo shortcut for\rFull SendTo?"}'
lf_lines "$m/shell.log" 'd:\docs\d9b640c0.txt'
crlf_lines "$m/c/Program Files/Full/uninstall.dat" \
 '\Software\Microsoft\Windows NT\CurrentVersion\Uninstall\Full Test' \
 'C:\Users\User\Start Menu\Programs\Uninstall Full.lnk' \
 'c:\program files\full\uninstall.exe' \
 'C:\Users\User\Desktop\Full.lnk' \
 'C:\Users\User\Start Menu\Programs\Startup\Full Startup.lnk' \
 'C:\Users\User\Start Menu\Programs\Full.lnk' \
 'C:\Users\User\Start Menu\Full Menu.lnk' \
 'c:\program files\full\full.exe' \
 'c:\windows\full.ini' \
 'c:\windows\system\full.dll' \
 'd:\setup\\data.txt' \
 'd:\docs\d9b640c0.txt' \
 'c:\program files\full\empty.dat'
crlf_lines "$m/registry.reg" \
 'REGEDIT4' '' \
 '[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders]' \
 '"Desktop"="C:\\Users\\User\\Desktop"' \
 '"Start Menu"="C:\\Users\\User\\Start Menu"' \
 '"Programs"="C:\\Users\\User\\Start Menu\\Programs"' \
 '"Startup"="C:\\Users\\User\\Start Menu\\Programs\\Startup"' \
 '"SendTo"="C:\\Users\\User\\SendTo"' '' \
 '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion]' \
 '"SystemRoot"="C:\\Windows"' \
 '"ProgramFilesDir"="C:\\Program Files"' '' \
 '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion]' \
 '"SystemRoot"="C:\\Windows"' '' \
 '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Uninstall\Full Test]' \
 '"DisplayName"="Full Test"' \
 '"UninstallString"="c:\\program files\\full\\uninstall.exe"' ''

# Shortcuts: real .lnk files that lnkinfo reads, pointing at the entry's file.
check_link() { # link-file target working-folder
    if ! lnkinfo "$1" >"$dir/lnk.txt" 2>&1; then bad "lnkinfo refuses $1"; cat "$dir/lnk.txt"; return; fi
    grep -qF "Local path			: $2" "$dir/lnk.txt" || { bad "target of $1"; cat "$dir/lnk.txt"; }
    grep -qF "Working directory		: $3" "$dir/lnk.txt" || { bad "working folder of $1"; cat "$dir/lnk.txt"; }
    grep -q "Command line arguments" "$dir/lnk.txt" && bad "$1 has an arguments string"
}
if command -v lnkinfo >/dev/null; then
    u="$m/c/Users/User"
    check_link "$u/Start Menu/Programs/Uninstall Full.lnk" 'c:\program files\full\uninstall.exe' 'c:\program files\full\'
    for l in "Desktop/Full.lnk" "Start Menu/Programs/Startup/Full Startup.lnk" \
             "Start Menu/Programs/Full.lnk" "Start Menu/Full Menu.lnk"; do
        check_link "$u/$l" 'c:\program files\full\full.exe' 'c:\program files\full\'
    done
else
    echo "note: lnkinfo is not installed; shortcuts not checked with it"
fi

# --- the same installer again: one file held by another process ---------------
# flock holds full.dll for the run; replace field 0 replaces the rest.
run 0 "install with a file in use" flock -x "$m/c/Windows/System/full.dll" \
    env SETUP_MACHINE="$m" SETUP_ANSWERS=yes,no,no SETUP_DATE=2000-01-01 "$m/d/setup/Setup.exe"
tail -n 1 "$m/messagebox.log" >"$dir/last"
lf_lines "$dir/last" \
 '{"caption":"Full Test","flags":262144,"answer":1,"text":"\rERROR: Can not delete. File currently in use...\rCompleted WITH ERRORS"}'
[ -e "$m/c/Program Files/Full/uninstall.dat" ] && bad "the install log is deleted after errors"
grep -q '"DisplayName"="Full Test"' "$m/registry.reg" || bad "registry values stay after errors"
same "$m/c/Windows/System/full.dll" "$dir/src/full.dll" "the held file is untouched"
same "$m/d/Docs/d9b640c0.txt" "$dir/src/dated.txt" "later entries are installed"

# --- No to the confirmation: nothing but the new machine ----------------------
m="$dir/m2"
run 0 "answer No" env SETUP_MACHINE="$m" SETUP_ANSWERS=no "$dir/full-setup"
lf_lines "$m/messagebox.log" \
 '{"caption":"Full Test","flags":262180,"answer":7,"text":"You are about to install:     \r\r\"Full Test\"\r\rDo you want to continue?"}' \
 '{"caption":"Full Test","flags":262144,"answer":1,"text":"\r\nInstallation terminated at user'"'"'s request\r"}'
[ -e "$m/c/Program Files/Full" ] && bad "nothing is installed after No"
# Without SETUP_ANSWERS and without a terminal, the answer is No.
m="$dir/m3"
run 0 "no answers, no terminal" env -u SETUP_ANSWERS SETUP_MACHINE="$m" "$dir/full-setup" </dev/null
grep -q '"answer":7' "$m/messagebox.log" || bad "no terminal answers No"

# --- installer outside the machine: drive Z: is read-only ---------------------
printf '[setup]\ntitle=\n[entry]\nsource=src/full.ini\ntarget=<c>\\here.ini\nmethod=RLE\n' >"$dir/z.ini"
run 0 "build z" "$mksetup" build "$dir/z.ini" "$dir/z-setup"
m="$dir/m4"
run 1 "writing to Z: fails" env SETUP_MACHINE="$m" "$dir/z-setup"
grep -q '"caption":"Application Error","flags":8208,"answer":1,"text":"Exception EFCreateError in module z-setup at ' "$m/messagebox.log" ||
    { bad "the error box of a failed create"; cat "$m/messagebox.log"; }
grep -qF 'Cannot create file z:\' "$m/messagebox.log" || bad "the error names the Z: path"
[ -e "$dir/here.ini" ] && bad "a file was written outside the machine"

# --- a damaged block ------------------------------------------------------------
cp "$dir/full-setup" "$dir/bad-setup"
off=$("$mksetup" list "$dir/bad-setup" | sed -n 's/.*block:      32 bytes at offset \([0-9]*\).*/\1/p' | head -1)
[ -n "$off" ] || bad "found entry 1's block"
printf 'X' | dd of="$dir/bad-setup" bs=1 seek=$((off + 21)) conv=notrunc status=none
run 1 "mksetup test finds the bad block" "$mksetup" test "$dir/bad-setup"
grep -q 'entry 1 (<p>\\Full\\Uninstall.EXE): Bad checksum during expansion -- data may be invalid' "$dir/out.log" ||
    { bad "test names the entry"; cat "$dir/out.log"; }
m="$dir/m5"
mkdir -p "$m/d/setup" && cp "$dir/bad-setup" "$m/d/setup/setup"
run 0 "install with a damaged block" env SETUP_MACHINE="$m" SETUP_ANSWERS=yes "$m/d/setup/setup"
tail -n 1 "$m/messagebox.log" >"$dir/last"
lf_lines "$dir/last" '{"caption":"Full Test","flags":262144,"answer":1,"text":"\rERROR: Extract failed - aborting installation"}'
[ -e "$m/c/Program Files/Full/full.exe" ] && bad "no entry after the damaged one is read"

# --- a package the installer cannot read: the top-level error handler ---------
{ cat "$stub"; printf 'T|1<p>\\a.txt|x||||||\0\0\0\0|'; } >"$dir/runcode-setup"
printf "$(printf '\\x%02x' $(( $(stat -c %s "$stub") & 255 )) $(( ($(stat -c %s "$stub") >> 8) & 255 )) \
    $(( ($(stat -c %s "$stub") >> 16) & 255 )) $(( ($(stat -c %s "$stub") >> 24) & 255 )))" >>"$dir/runcode-setup"
chmod +x "$dir/runcode-setup"
m="$dir/m6"
run 1 "bad run code" env SETUP_MACHINE="$m" SETUP_ANSWERS=yes "$dir/runcode-setup"
grep -qF "'x' is not a valid integer value" "$m/messagebox.log" || { bad "bad run code message"; cat "$m/messagebox.log"; }

# --- extraction, also of a hostile package --------------------------------------
run 0 "extract" "$mksetup" extract "$dir/full-setup" "$dir/x"
tree "$dir/x" >"$dir/tree"
printf '%s\n' ./Docs ./Docs/'<u>.txt' ./c ./c/data.txt ./p ./p/Full ./p/Full/Full.exe ./p/Full/Uninstall.EXE \
    ./p/Full/empty.dat ./s ./s/full.dll ./w ./w/Full.ini >"$dir/expected-tree"
same "$dir/tree" "$dir/expected-tree" "extracted tree"
same "$dir/x/p/Full/Full.exe" "$dir/src/full.exe" "extracted content"

mkdir -p "$dir/h/outside"
cat >"$dir/h/hostile.ini" <<'INI'
[entry]
source = ../src/full.ini
target = ..\..\outside\evil1.txt
method = NON
[entry]
source = ../src/full.ini
target = C:\..\..\outside\evil2.txt
method = NON
[entry]
source = ../src/full.ini
target = /tmp/../../outside/evil3.txt
method = NON
[entry]
source = ../src/full.ini
target = <p>\link\evil4.txt
method = NON
[entry]
source = ../src/full.ini
target = <p>\fine.txt
method = NON
INI
run 0 "build hostile" "$mksetup" build "$dir/h/hostile.ini" "$dir/h/hostile-setup"
mkdir -p "$dir/h/out/p"
ln -s "$dir/h/outside" "$dir/h/out/p/link"
run 1 "extract hostile" "$mksetup" extract "$dir/h/hostile-setup" "$dir/h/out"
[ -z "$(ls -A "$dir/h/outside")" ] || bad "extraction wrote outside its folder: $(ls "$dir/h/outside")"
tree "$dir/h/out" >"$dir/tree"
printf '%s\n' ./p ./p/fine.txt ./p/link >"$dir/expected-tree"
same "$dir/tree" "$dir/expected-tree" "hostile extraction stays inside"
grep -q "entry 1 (..\\\\..\\\\outside\\\\evil1.txt) not extracted: the path climbs above its top" "$dir/out.log" ||
    { bad "the refusal names the entry"; cat "$dir/out.log"; }

# --- refusals -----------------------------------------------------------------
printf '[setup]\ntitle = A|B\n' >"$dir/pipe.ini"
run 1 "manifest with |" "$mksetup" build "$dir/pipe.ini" "$dir/pipe-setup"
grep -qF "pipe.ini:2: a value may not contain '|'" "$dir/out.log" || { bad "refusal names the line"; cat "$dir/out.log"; }
[ -e "$dir/pipe-setup" ] && bad "a refused build leaves no output"
run 1 "missing stub" "$mksetup" build --stub "$dir/none" "$dir/full.ini" "$dir/o"
run 1 "no machine" env -u SETUP_MACHINE "$dir/full-setup"
grep -q "SETUP_MACHINE is not set" "$dir/out.log" || bad "setup says SETUP_MACHINE is missing"
run 1 "bad answers" env SETUP_MACHINE="$dir/m7" SETUP_ANSWERS=maybe "$dir/full-setup"
[ -e "$dir/m7" ] && bad "a refused environment touches nothing"

[ $fail = 0 ] && echo "hosted end to end: all checks passed"
exit $fail
