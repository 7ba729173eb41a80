#!/usr/bin/env bash
# End-to-end checks of the squeeze command: the reference block, round trips
# through every method, failures and their exit status.
set -u
squeeze=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
check() { # description, command...
    local what=$1; shift
    if ! "$@" >"$dir/out.log" 2>&1; then echo "FAIL: $what"; cat "$dir/out.log"; fail=1; fi
}
refuse() { # description, command... (must exit non-zero)
    local what=$1; shift
    if "$@" >"$dir/out.log" 2>&1; then echo "FAIL (accepted): $what"; cat "$dir/out.log"; fail=1; fi
}

printf 'AAAA' >"$dir/a"
check "compress RLE" "$squeeze" compress --method RLE "$dir/a" "$dir/a.sqz"
check "reference block" test "$(od -An -tx1 -v "$dir/a.sqz" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//')" = \
  "51 52 41 58 1a 52 4c 45 04 00 00 00 00 04 01 00 00 00 00 00 00 41 94 04"
check "expand RLE" "$squeeze" expand "$dir/a.sqz" "$dir/a.out"
check "expand restores" cmp "$dir/a" "$dir/a.out"
check "info" "$squeeze" info "$dir/a.sqz"
grep -q 'method:        RLE' "$dir/out.log" || { echo "FAIL: info shows the method"; fail=1; }

head -c 300000 /dev/urandom >"$dir/r"
seq 1 40000 >>"$dir/r"
: >"$dir/empty"
for m in NON RLE LZH LH5; do
  for f in r empty a; do
    check "compress $m $f" "$squeeze" compress --method $m --key 0x1234 --lock 2 "$dir/$f" "$dir/$f.$m"
    check "test $m $f" "$squeeze" test --key 0x1234 "$dir/$f.$m"
    check "expand $m $f" "$squeeze" expand --key 0x1234 "$dir/$f.$m" "$dir/$f.$m.out"
    check "same $m $f" cmp "$dir/$f" "$dir/$f.$m.out"
  done
done
check "empty gives empty block" test ! -s "$dir/empty.RLE"

refuse "wrong key" "$squeeze" test --key 99 "$dir/r.RLE"
refuse "lock without key" "$squeeze" compress --lock 1 "$dir/a" "$dir/x"
refuse "unknown method" "$squeeze" compress --method lh5 "$dir/a" "$dir/x"
# A damaged block fails, and leaves no output that looks like a good one.
# (An unlocked block: for a locked one a wrong sum reads as a wrong key.)
check "compress unlocked" "$squeeze" compress --method NON "$dir/r" "$dir/r.plain"
cp "$dir/r.plain" "$dir/bad"
printf '\x00' | dd of="$dir/bad" bs=1 seek=13 conv=notrunc status=none
refuse "bad checksum" "$squeeze" expand "$dir/bad" "$dir/bad.out"
grep -q 'Bad checksum during expansion -- data may be invalid' "$dir/out.log" || { echo "FAIL: message"; fail=1; }
test -e "$dir/bad.out" && { echo "FAIL: failed output left behind"; fail=1; }
ls "$dir" | grep -q squeeze-part && { echo "FAIL: temporary left behind"; fail=1; }

[ $fail = 0 ] && echo "squeeze CLI: all checks passed"
exit $fail
