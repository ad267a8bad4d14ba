#!/usr/bin/env bash
# The ABI of libtesmora.so.1 (abigail-tools' abidw output, only the types of the public
# headers): packaging/abi/libtesmora.so.1.0.abi is 1.0's as released, never rewritten;
# packaging/abi/libtesmora.so.1.abi is the ABI as recorded since.
#   bash scripts/abi.sh check     abidiff the native build's library against 1.0's: fails on
#                                 an incompatible change (exit bit 8); against the recorded
#                                 one: fails on any change not yet recorded (bit 4: a new
#                                 function, a new enumerator, a field added); and runs a
#                                 program built against 1.0's header (packaging/abi/1.0)
#                                 against the library, its structs at 1.0's size
#   bash scripts/abi.sh refresh   writes the recorded baseline from the native build: for a
#                                 change meant (a compatible addition, with the symbols file)
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-check}"
lib=build/native/lib/libtesmora.so.1
baseline=packaging/abi/libtesmora.so.1.abi
released=packaging/abi/libtesmora.so.1.0.abi
headers=(include/tesmora build/native/include/tesmora)
dirs=()
for h in "${headers[@]}"; do dirs+=(--headers-dir "$h"); done
bash scripts/build-tree.sh native tesmora_shared >/dev/null

case "$mode" in
refresh)
  abidw --no-corpus-path --no-comp-dir-path --no-show-locs --drop-private-types --drop-undefined-syms \
    --exported-interfaces-only "${dirs[@]}" --out-file "$baseline.new" "$lib"
  # The checkout's own path is no part of the ABI.
  sed "s|$PWD/||g" "$baseline.new" > "$baseline"
  rm -f "$baseline.new"
  echo "abi: wrote $baseline"
  ;;
check)
  # 1.0's ABI: anything may be added, nothing a 1.0 caller uses may change.
  rc=0
  abidiff "$released" "$lib" > build/native/abidiff-1.0.txt || rc=$?
  if (( rc & 8 )) || { (( rc != 0 )) && ! (( rc & 4 )); }; then
    cat build/native/abidiff-1.0.txt
    echo "abi: INCOMPATIBLE with 1.0 (abidiff exit $rc): callers built against 1.0 would break"
    exit 1
  fi
  # A program built against 1.0's header, run against this library.
  cc -std=c11 -Wall -Werror -I packaging/abi/1.0 packaging/abi/old_caller.c -o build/native/abi-old-caller \
    -L build/native/lib -l:libtesmora.so.1 -Wl,-rpath,"$PWD/build/native/lib"
  build/native/abi-old-caller
  rc=0
  # The baseline holds only the public types; the library's are judged by
  # what its exported functions reach.
  abidiff "$baseline" "$lib" > build/native/abidiff.txt || rc=$?
  if [[ $rc -eq 0 ]]; then
    echo "abi: libtesmora.so.1 is the recorded ABI, compatible with 1.0's"
    exit 0
  fi
  cat build/native/abidiff.txt
  if (( rc & 8 )); then
    echo "abi: INCOMPATIBLE change to libtesmora.so.1 (abidiff exit $rc): callers built against 1.0 would break"
  elif (( rc & 4 )); then
    echo "abi: libtesmora.so.1 changed (abidiff exit $rc) and the change is not recorded."
    echo "     A member moved, resized or removed breaks callers built against 1.0: put it back."
    echo "     New functions, enumerators at the end and fields at the end of a struct that"
    echo "     starts with struct_size are compatible: for a release that means them, run"
    echo "     bash scripts/abi.sh refresh and commit $baseline with the symbols file."
  else
    echo "abi: abidiff failed (exit $rc)"
  fi
  exit 1
  ;;
*)
  echo "abi: check or refresh" >&2
  exit 2
  ;;
esac
