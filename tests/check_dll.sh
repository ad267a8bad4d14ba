#!/usr/bin/env bash
# Checks a built plug-in file as a user's viewer will meet it: the PE kind,
# the four classic exports under their plain names at ordinals 1-4 and their
# W twins at 5-8, and imports from system DLLs only (a user copies this one
# file).
# Usage: check_dll.sh FILE i386|x86-64
set -euo pipefail
file="$1"
arch="$2"
case "$arch" in
  i386) objdump=i686-w64-mingw32-objdump; format="pei-i386"; magic="010b" ;;
  x86-64) objdump=x86_64-w64-mingw32-objdump; format="pei-x86-64"; magic="020b" ;;
  *) echo "unknown arch $arch"; exit 2 ;;
esac
dump=$("$objdump" -p "$file")
fail=0
say() { echo "dll_check: $*"; fail=1; }

grep -q "file format $format" <<<"$dump" || say "not $format"
grep -qE "^Magic[[:space:]]+$magic" <<<"$dump" || say "optional header magic is not $magic"

# Export name table lines look like "[   0] GetPicture"; with ordinal base 1
# the index is the ordinal less one. binutils 2.44 (Debian 13) puts the ordinal
# and the hint between them: "[   0] +base[   1]  0000 GetPicture".
expected=("GetPicture" "GetPictureInfo" "GetPluginInfo" "IsSupported"
          "GetPictureW" "GetPictureInfoW" "IsSupportedW" "GetPluginInfoW")
names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump")
grep -qE "Ordinal Base[[:space:]]+1$" <<<"$dump" || say "ordinal base is not 1"
grep -qE "Export Address Table[[:space:]]+0*${#expected[@]}$" <<<"$dump" || say "not exactly ${#expected[@]} exports"
for i in "${!expected[@]}"; do
  grep -qE "\[ +$i\] (\+base\[ +$((i + 1))\] +[0-9a-f]+ )?${expected[$i]}$" <<<"$names" || say "${expected[$i]} is not at ordinal $((i + 1))"
done

allowed='^(kernel32|msvcrt|ucrtbase|ntdll|api-ms-win-crt-[a-z0-9-]+)\.dll$'
while read -r dll; do
  lower=$(tr 'A-Z' 'a-z' <<<"$dll")
  [[ "$lower" =~ $allowed ]] || say "imports $dll, which a user may not have"
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")

if [[ "$arch" == i386 ]]; then
  # stdcall: each export removes its own arguments (GetPicture seven, 28 bytes).
  base=$(awk '/^ImageBase/ {print $2}' <<<"$dump")
  pops=(0x1c 0x10 0xc 0x8 0x1c 0x10 0x8 0xc)
  for i in "${!expected[@]}"; do
    ordinal=$((i + 1))
    rva=$(sed -n '/Export Address Table/,/^$/p' <<<"$dump" |
          sed -nE "s/.*\+base\[ *$ordinal\] +([0-9a-f]+) Export RVA.*/\1/p")
    start=$(printf '0x%x' $((16#$base + 16#$rva)))
    body=$("$objdump" -d --start-address="$start" --stop-address=$((start + 4096)) "$file")
    first_ret=$(grep -m1 -E '\sret' <<<"$body" || true)
    grep -q "ret *\\\$${pops[$i]}\$" <<<"$first_ret" ||
      say "${expected[$i]} does not end in ret \$${pops[$i]}: $first_ret"
    # Hosts built with MSVC or Delphi keep the stack 4-byte aligned: each
    # export aligns it to 16 itself before anything else (a call on a
    # misaligned stack works either way while no code needs it, so the host
    # test alone cannot tell).
    prologue=$(awk '/^ *[0-9a-f]+:/ && n++ < 8' <<<"$body")
    grep -qE 'and +\$0xfffffff0,%esp' <<<"$prologue" ||
      say "${expected[$i]} does not align its stack to 16 bytes on entry"
  done
fi

if [[ $fail -eq 0 ]]; then
  echo "dll_check: $file is a self-contained $format module with its ${#expected[@]} exports"
fi
exit $fail
