#!/usr/bin/env bash
# The ABI of libtesmora.so.1 against the released one, packaging/abi/libtesmora.so.1.abi
# (abigail-tools' abidw output, only the types of the public headers):
#   bash scripts/abi.sh check     abidiff the native build's library against it: fails on an
#                                 incompatible change (exit bit 8) and on any other change
#                                 (bit 4: a new function, a new enumerator) not yet recorded
#   bash scripts/abi.sh refresh   writes the baseline from the native build: for a release
#                                 that means its change (a compatible addition, with the
#                                 symbols file; an incompatible one only with a new SONAME)
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-check}"
lib=build/native/lib/libtesmora.so.1
baseline=packaging/abi/libtesmora.so.1.abi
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
  rc=0
  # The baseline holds only the public types; the library's are judged by
  # what its exported functions reach.
  abidiff "$baseline" "$lib" > build/native/abidiff.txt || rc=$?
  if [[ $rc -eq 0 ]]; then
    echo "abi: libtesmora.so.1 is the released ABI"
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
