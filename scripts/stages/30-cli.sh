#!/usr/bin/env bash
# The tesmora tool natively: the README's main command on the bundled sample
# (a build of the tool alone, with what scripts/run-sample.sh installs); the
# hostile-size table (testing/hostile.h) through info, convert and pack, each
# file refused from its header with exit status 1 and a bounded peak memory;
# and the compressor and PNG-level benchmarks once as smoke tests. The tool's
# own tests run with the native suite (stage 10); tesmora.exe under Wine in
# stage 35.
# packages: build tool tests tool-tests bench-build desktop-build gimp-build python-build bench
set -euo pipefail
cd "$(dirname "$0")/../.."
# Nothing here reads a terminal; CI may have no standard input at all.
exec </dev/null
bash scripts/build-tree.sh native
bash scripts/run-sample.sh

tool="$PWD/build/native/bin/tesmora"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/hostile"
build/native/bin/tesmora_make_hostile "$work/hostile" >/dev/null
# Each run under a 256 MiB address-space limit: a refusal that allocated the
# declared picture would fail differently, or not at all. The time limit
# catches a hang (exit 124), far above a refusal's time on a loaded machine.
bounded() { (ulimit -v 262144; exec timeout 120 "$@"); }
for f in "$work"/hostile/*; do
  case "$f" in *.grp) commands=(info convert) ;; *) commands=(pack) ;; esac
  for c in "${commands[@]}"; do
    status=0
    if [[ $c == info ]]; then bounded "$tool" info "$f" 2> "$work/err.txt" || status=$?
    else bounded "$tool" "$c" "$f" -o "$work/out/" 2> "$work/err.txt" || status=$?; fi
    if [[ $status -ne 1 ]] || ! grep -Eq "too large|out of memory: expanded length|cut( short)?: " "$work/err.txt"; then
      cat "$work/err.txt"
      echo "tesmora $c $(basename "$f"): exit $status" >&2
      exit 1
    fi
  done
done
[[ -z "$(find "$work/out" -type f 2>/dev/null)" ]] || { echo "the hostile table left outputs" >&2; exit 1; }
echo "the hostile table: every file refused by info, convert and pack"

# Not timed: only that they run.
build/native/bench/compress/tesmora_bench_compress --benchmark_filter='LzssCompress/.*/640x480' \
  --benchmark_min_time=0.01
build/native/bench/tool/tesmora_bench_png_levels 64 48 1 >/dev/null
