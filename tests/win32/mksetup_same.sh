#!/usr/bin/env bash
# mksetup.exe under Wine writes the same installer as the Linux mksetup from
# the same manifest and stub, takes setup.exe beside itself when no stub is
# given, and its `test` and `extract` read the result as the Linux build does
# (extract refusing, entry by entry, a name Windows cannot hold).
# Usage: mksetup_same.sh WINE_RUN WINE_DIR MKSETUP.EXE HOST_MKSETUP SETUP.EXE MANIFEST_DIR WORKDIR
# Exit 0 when all agree, 1 otherwise.
set -uo pipefail
wine_run=$1 wine_dir=$2 mksetup_exe=$3 host_mksetup=$4 stub=$5 manifest_dir=$6 work=$7
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
# Relative paths only: Wine sees the same folder as its current one.
cp -r "$manifest_dir" package
cp "$stub" stub.exe
failures=0
check() { if "${@:2}"; then echo "ok: $1"; else echo "FAIL: $1"; failures=$((failures + 1)); fi; }
win() { "$wine_run" "$wine_dir" "$mksetup_exe" "$@"; }

"$host_mksetup" build package/demo.ini linux-setup.exe --stub stub.exe >/dev/null || exit 1
check "mksetup.exe build runs" win build package/demo.ini windows-setup.exe --stub stub.exe
check "the same bytes as the Linux build" cmp linux-setup.exe windows-setup.exe
# Without --stub: setup.exe from mksetup.exe's own folder, the stub given
# above.
check "mksetup.exe finds setup.exe beside itself" win build package/demo.ini default-setup.exe
check "... and writes the same bytes" cmp linux-setup.exe default-setup.exe
check "mksetup.exe test passes the package" win test windows-setup.exe
"$host_mksetup" extract linux-setup.exe linux-out >/dev/null || exit 1
# The demo's "<u>.ini" cannot be a Windows file name: that entry is refused
# with the reason (exit status 1) before its folder is made; every other
# entry is extracted.
win extract windows-setup.exe windows-out 2>extract.err
check "mksetup.exe extract: status 1 for the refused entry" test $? = 1
check "... which it names" grep -q "entry 5 .* not extracted: a name on its path cannot be" extract.err
check "the other files extracted alike" diff -r -x Backup linux-out windows-out
check "... and only they" test ! -e "windows-out/p/Demo/Backup/<u>.ini"
echo "== $failures failure(s)"
[ "$failures" = 0 ]
