#!/usr/bin/env bash
# Instructions per source pixel of tesmora_decode_scaled (to fit 256 x 256)
# and of tesmora_decode into RGB8, counted by callgrind over one call each, on
# the pictures of tesmora_scaled_vs_full.
#   bench/scaled_callgrind.sh BUILD [SIZE...]     (default sizes 640x480 1920x1080)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
shift
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(640x480 1920x1080)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
count() {  # KIND WIDTH HEIGHT WHICH FUNCTION
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$5" \
    "$build/bench/tesmora_scaled_vs_full" --once "$1" "$2" "$3" "$4" >/dev/null 2>&1
  callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ && !done {gsub(",", "", $1); print $1; done = 1}'
}
echo "| picture | decode RGB8 instructions / pixel | decode_scaled instructions / pixel | scaled / full |"
echo "|---|---:|---:|---:|"
for kind in flat photo noise; do
  for size in "${sizes[@]}"; do
    w=${size%x*} h=${size#*x}
    full=$(count "$kind" "$w" "$h" full tesmora_decode)
    scaled=$(count "$kind" "$w" "$h" scaled tesmora_decode_scaled)
    awk -v k="$kind $size" -v f="$full" -v s="$scaled" -v p=$((w * h)) \
      'BEGIN {printf "| %s | %.2f | %.2f | %.2f |\n", k, f / p, s / p, s / f}'
  done
done
