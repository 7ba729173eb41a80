#!/usr/bin/env bash
# Checks the installer stub: `imports` (PE32 i386, GUI subsystem, only the
# system's own DLLs imported) or `size` (at most 110,592 bytes, the budget).
# Usage: check_stub.sh imports|size SETUP.EXE OBJDUMP
set -euo pipefail
what=$1 stub=$2 objdump=$3
[ -f "$stub" ] || { echo "no stub at $stub"; exit 1; }
case $what in
imports)
    dump=$("$objdump" -p "$stub")
    grep -q "file format pei-i386" <<<"$dump" || { echo "not a PE32 i386 image"; exit 1; }
    grep -Eq "^Subsystem[[:space:]]+0*2[[:space:]]" <<<"$dump" || { echo "not a GUI-subsystem program"; exit 1; }
    bad=0
    while read -r dll; do
        case ${dll,,} in
        kernel32.dll | user32.dll | advapi32.dll | shell32.dll | ole32.dll | msvcrt.dll) echo "imports $dll" ;;
        *) echo "imports $dll: not a system DLL of the allowed set"; bad=1 ;;
        esac
    done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
    exit $bad ;;
size)
    size=$(stat -c %s "$stub")
    echo "setup.exe: $size bytes (budget 110592)"
    [ "$size" -le 110592 ] ;;
*) echo "unknown check $what"; exit 2 ;;
esac
