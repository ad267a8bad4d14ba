#!/usr/bin/env bash
# Instructions per output byte of each decoder on each kind of picture,
# counted by callgrind inside the decoder only (deterministic). `no_copy`
# leaves out libc's memcpy/memmove/memset, whose `rep movsb` callgrind counts
# once per byte moved.
#   bench/callgrind.sh [BUILD_DIR] [WIDTHxHEIGHT]
set -euo pipefail
build="${1:-build/native}"
size="${2:-800x600}"
driver="$build/bench/tesmora_expand_once"
[[ -x "$driver" ]] || { echo "callgrind.sh: build $driver first" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
declare -A entry=([fast]='LzssExpand(*' [before]='baseline::LzssExpand*' [staged]='LzssExpandStaged*'
                  [reference]='ReferenceLzssExpandFilled*' [mspack]='MspackExpand*'
                  [picture]='GetPicture' [picture-before]='baseline::GetPicture*')
printf '%-8s %-15s %12s %14s %10s %10s\n' kind decoder bytes instructions per_byte no_copy
for kind in anime photo random; do
  for subject in fast before staged picture picture-before reference mspack; do
    # Outside valgrind first, for the output size.
    bytes=$("$driver" "$subject" "$kind" "${size%x*}" "${size#*x}")
    valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" --toggle-collect="${entry[$subject]}" \
      "$driver" "$subject" "$kind" "${size%x*}" "${size#*x}" >/dev/null 2>"$out/log"
    instructions=$(awk '/^summary:/ {print $2}' "$out/cg.out")
    copies=$(callgrind_annotate --inclusive=no --auto=no "$out/cg.out" 2>/dev/null |
      awk '/%\).*:__mem(move|cpy|set)/ { gsub(",", "", $1); s += $1 } END { print s + 0 }')
    awk -v k="$kind" -v s="$subject" -v b="$bytes" -v i="$instructions" -v c="$copies" \
      'BEGIN { printf "%-8s %-15s %12d %14d %10.3f %10.3f\n", k, s, b, i, i / b, (i - c) / b }'
  done
done
