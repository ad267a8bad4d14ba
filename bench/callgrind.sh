#!/usr/bin/env bash
# Instructions per output byte of each decoder on each kind of picture,
# counted by callgrind inside the decoder only (deterministic).
#   bench/callgrind.sh [BUILD_DIR] [WIDTHxHEIGHT]
set -euo pipefail
build="${1:-build/native}"
size="${2:-800x600}"
driver="$build/bench/tesmora_expand_once"
[[ -x "$driver" ]] || { echo "callgrind.sh: build $driver first" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
declare -A entry=([fast]='LzssExpand*' [reference]='ReferenceLzssExpand*' [mspack]='MspackExpand*')
printf '%-8s %-10s %12s %14s %10s\n' kind decoder bytes instructions per_byte
for kind in anime photo random; do
  for subject in fast reference mspack; do
    # Outside valgrind first, for the output size.
    bytes=$("$driver" "$subject" "$kind" "${size%x*}" "${size#*x}")
    valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" --toggle-collect="${entry[$subject]}" \
      "$driver" "$subject" "$kind" "${size%x*}" "${size#*x}" >/dev/null 2>"$out/log"
    instructions=$(awk '/^summary:/ {print $2}' "$out/cg.out")
    awk -v k="$kind" -v s="$subject" -v b="$bytes" -v i="$instructions" \
      'BEGIN { printf "%-8s %-10s %12d %14d %10.3f\n", k, s, b, i, i / b }'
  done
done
