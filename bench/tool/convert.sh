#!/usr/bin/env bash
# `tesmora convert` to PNG, before and after its writer moved onto libdeflate,
# and other PNG writers on the same pictures, in one run:
#  - 200 GRP files of 1024 x 768 drawn by testing/synth (67 flat, 67 photo-like,
#    66 noise), each kind in a folder of its own;
#  - `convert -j 1` files/s (median of RUNS, before and after interleaved) and
#    total PNG bytes, per kind; the same at `-j 8`, and its ratio to `-j 1`;
#  - ImageMagick's `convert`, Pillow's PNG writer and `optipng -o1` on the same
#    pictures, one file at a time: ImageMagick and Pillow from the BMPs that
#    `tesmora convert --format bmp` writes (Pillow in one process, its open and
#    save timed), optipng on the PNGs of before (its own work on a PNG file).
# "Before" is the tool built from its sources at TESMORA_BEFORE_REV (default
# 24d8833, the PNGs of libpng over zlib), in build/bench-convert-before-REV.
#   bash bench/tool/convert.sh [BUILD_DIR [RUNS]]   (default build/native, 3)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
build="${1:-build/native}"
runs="${2:-3}"
rev="${TESMORA_BEFORE_REV:-24d8833}"
python=/usr/bin/python3  # Debian's, which has python3-pil
cmake --build "$build" --target tesmora_cli tesmora_bench_png_levels -j 4 >/dev/null
after="$root/$build/bin/tesmora"

source "$root/bench/before_tool.sh"
before=$(before_tool "$rev" convert)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
kinds=(flat photo random)
declare -A count=([flat]=67 [photo]=67 [random]=66)
declare -A label=([flat]=flat [photo]=photo-like [random]=noise)
for k in "${kinds[@]}"; do
  mkdir -p "grp/$k"
  "$root/$build/bench/tool/tesmora_bench_png_levels" --write "grp/$k" "${count[$k]}" 1024 768 "$k"
  "$after" convert "grp/$k" -o "bmp/$k/" --format bmp -j 4 -q
done

now() { date +%s.%N; }
# Seconds of one `convert` of kind $2 into out/$3 with tool $1 and options after.
run() {
  local tool="$1" kind="$2" out="out/$3" t0 t1
  shift 3
  rm -rf "$out"
  t0=$(now)
  "$tool" convert "grp/$kind" -o "$out/" -q "$@"
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
bytes() { du -cb "$1"/*.png | tail -n 1 | cut -f1; }

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
declare -A t=()
for k in "${kinds[@]}"; do
  for _ in $(seq "$runs"); do
    t[$k-before-1]+="$(run "$before" "$k" "$k-before-1" -j 1) "
    t[$k-after-1]+="$(run "$after" "$k" "$k-after-1" -j 1) "
    t[$k-before-8]+="$(run "$before" "$k" "$k-before-8" -j 8) "
    t[$k-after-8]+="$(run "$after" "$k" "$k-after-8" -j 8) "
  done
  for s in before-1 after-1 before-8 after-8; do t[$k-$s]=$(echo "${t[$k-$s]}" | median); done
  cmp -s <(cd "out/$k-after-1" && cat ./*.png) <(cd "out/$k-after-8" && cat ./*.png) ||
    { echo "convert -j 8 wrote other PNGs than -j 1 ($k)" >&2; exit 1; }
done

# One file at a time, seconds for the whole kind.
peer_magick() {
  local k="$1" t0 t1
  mkdir -p "magick/$k"
  t0=$(now)
  for f in "bmp/$k"/*.bmp; do /usr/bin/convert-im6.q16 "$f" "magick/$k/$(basename "$f" .bmp).png"; done
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}
peer_pillow() {
  mkdir -p "pillow/$1"
  "$python" - "bmp/$1" "pillow/$1" <<'EOF'
import os, sys, time
from PIL import Image
src, dst = sys.argv[1], sys.argv[2]
names = sorted(os.listdir(src))
t0 = time.perf_counter()
for n in names:
    with Image.open(os.path.join(src, n)) as im:
        im.save(os.path.join(dst, n[:-4] + ".png"))
print("%.4f" % (time.perf_counter() - t0))
EOF
}
peer_optipng() {
  local k="$1" t0 t1
  cp -r "out/$k-before-1" "opti-$k"
  t0=$(now)
  for f in "opti-$k"/*.png; do optipng -o1 -quiet "$f"; done
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}
# The 200 in one folder, one run each: -j 8 against -j 1 with the start-up
# shared by 200 files, not 67.
mkdir grp/all
for k in "${kinds[@]}"; do for f in "grp/$k"/*.grp; do ln "$f" "grp/all/$(basename "$f")"; done; done
for _ in $(seq "$runs"); do
  for s in before after; do
    tool=$before
    [[ $s == after ]] && tool=$after
    t[all-$s-1]+="$(run "$tool" all "all-$s-1" -j 1) "
    t[all-$s-8]+="$(run "$tool" all "all-$s-8" -j 8) "
  done
done
for s in before-1 after-1 before-8 after-8; do t[all-$s]=$(echo "${t[all-$s]}" | median); done

load_peers=$(cut -d' ' -f1-3 /proc/loadavg)
for k in "${kinds[@]}"; do
  t[$k-magick]=$(peer_magick "$k")
  t[$k-pillow]=$(peer_pillow "$k")
  t[$k-optipng]=$(peer_optipng "$k")
done

echo "## \`tesmora convert\` to PNG: before (libpng over zlib) and after (libdeflate)"
echo
echo "200 pictures of 1024 x 768 ($(for k in "${kinds[@]}"; do printf '%s %s, ' "${count[$k]}" "${label[$k]}"; done | sed 's/, $//'));"
echo "median of $runs runs; load average at the start $load_start, before the peers $load_peers, at the end"
echo "$(cut -d' ' -f1-3 /proc/loadavg), on $(nproc) cores."
echo
echo "| kind | writer | files/s | x before -j 1 | PNG bytes | x before |"
echo "|---|---|---|---|---|---|"
total_b=0
declare -A total=()
for k in "${kinds[@]}"; do
  n=${count[$k]}
  bb=$(bytes "out/$k-before-1")
  row() {
    local name="$1" secs="$2" by="$3"
    awk -v k="${label[$k]}" -v s="$name" -v t="$secs" -v bt="${t[$k-before-1]}" -v b="$by" -v bb="$bb" -v n="$n" \
      'BEGIN { printf "| %s | %s | %.1f | %.2f | %d | %.3f |\n", k, s, n / t, bt / t, b, b / bb }'
    total[$name-s]=$(awk -v a="${total[$name-s]:-0}" -v b="$secs" 'BEGIN { print a + b }')
    total[$name-b]=$(( ${total[$name-b]:-0} + by ))
  }
  row "tesmora before -j 1" "${t[$k-before-1]}" "$bb"
  row "tesmora after -j 1" "${t[$k-after-1]}" "$(bytes "out/$k-after-1")"
  row "tesmora before -j 8" "${t[$k-before-8]}" "$(bytes "out/$k-before-8")"
  row "tesmora after -j 8" "${t[$k-after-8]}" "$(bytes "out/$k-after-8")"
  row "ImageMagick convert (BMP in)" "${t[$k-magick]}" "$(bytes "magick/$k")"
  row "Pillow save (BMP in)" "${t[$k-pillow]}" "$(bytes "pillow/$k")"
  row "optipng -o1 (PNG of before in)" "${t[$k-optipng]}" "$(bytes "opti-$k")"
  total_b=$((total_b + bb))
done
for name in "tesmora before -j 1" "tesmora after -j 1" "tesmora before -j 8" "tesmora after -j 8" \
  "ImageMagick convert (BMP in)" "Pillow save (BMP in)" "optipng -o1 (PNG of before in)"; do
  awk -v s="$name" -v t="${total[$name-s]}" -v bt="${total[tesmora before -j 1-s]}" -v b="${total[$name-b]}" \
    -v bb="$total_b" 'BEGIN { printf "| all | %s | %.1f | %.2f | %d | %.3f |\n", s, 200 / t, bt / t, b, b / bb }'
done
echo
awk -v a="${t[all-after-1]}" -v b="${t[all-after-8]}" -v c="${t[all-before-1]}" -v d="${t[all-before-8]}" \
  'BEGIN { printf "All 200 in one folder, one run: -j 1 before %.1f, after %.1f files/s (%.2f x); -j 8 before %.1f, after %.1f files/s; -j 8 / -j 1 after %.2f, before %.2f.\n", 200 / c, 200 / a, c / a, 200 / d, 200 / b, a / b, c / d }'
echo
echo "Per kind (67 or 66 files a run, where the start-up weighs more):"
for k in "${kinds[@]}"; do
  awk -v k="${label[$k]}" -v a="${t[$k-after-1]}" -v b="${t[$k-after-8]}" -v c="${t[$k-before-1]}" -v d="${t[$k-before-8]}" \
    'BEGIN { printf "%s: -j 8 / -j 1 after %.2f, before %.2f.\n", k, a / b, c / d }'
done
