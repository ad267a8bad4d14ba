#!/usr/bin/env bash
# Checks a built tesmora-wic.dll as regsvr32 and COM will meet it: the PE
# kind, exactly the five COM server exports under their plain names, and
# imports from system DLLs only (a user registers this one file).
# Usage: check_wic_dll.sh FILE i386|x86-64
set -euo pipefail
file="$1"
case "$2" in
  i386) objdump=i686-w64-mingw32-objdump; format="pei-i386" ;;
  x86-64) objdump=x86_64-w64-mingw32-objdump; format="pei-x86-64" ;;
  *) echo "unknown arch $2"; exit 2 ;;
esac
dump=$("$objdump" -p "$file")
fail=0
say() { echo "wic_dll_check: $*"; fail=1; }

grep -q "file format $format" <<<"$dump" || say "not $format"
names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -nE 's/^\s*\[ *[0-9]+\] (\+base\[ *[0-9]+\] +[0-9a-f]+ )?(.*)$/\2/p' | tr '\n' ' ')
expected="DllCanUnloadNow DllGetClassObject DllInstall DllRegisterServer DllUnregisterServer "
[[ "$names" == "$expected" ]] || say "exports '$names', not '$expected'"

allowed='^(kernel32|advapi32|ole32|oleaut32|shell32|user32|msvcrt|ntdll)\.dll$'
while read -r dll; do
  lower=$(tr 'A-Z' 'a-z' <<<"$dll")
  [[ "$lower" =~ $allowed ]] || say "imports $dll, which a user may not have"
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")

if [[ $fail -eq 0 ]]; then
  echo "wic_dll_check: $file is a self-contained $format COM server"
fi
exit $fail
