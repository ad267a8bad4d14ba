#!/usr/bin/env bash
# The tesmora tool, before and after, in one run:
#  - every file of the hostile table (testing/hostile.h) through `info`,
#    `convert` and `pack`: peak memory and time from GNU time;
#  - `convert` of the 8 hostile GRP files in one batch with the default -j;
#  - `convert -j 4` of a batch of pictures of four kinds: files per second and
#    bytes of PNG, at the default, --fast and --best, with `optipng -o1` and
#    ImageMagick's defaults on the same pictures for comparison.
# "Before" is the tool built from its sources at TESMORA_BEFORE_REV (default
# 555b9b8, the tool before these limits), run under a 4 GiB address-space
# limit and a 20 s timeout so its hostile runs cannot take the machine.
#   bash bench/doors/tool.sh [BUILD_DIR]      (default build/native, built first)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
build="${1:-build/native}"
rev="${TESMORA_BEFORE_REV:-555b9b8}"
cmake --build "$build" --target tesmora_cli tesmora_make_hostile tesmora_bench_png_levels -j 6 >/dev/null
after="$root/$build/bin/tesmora"

source "$root/bench/before_tool.sh"
before=$(before_tool "$rev" tool)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir hostile
"$root/$build/bin/tesmora_make_hostile" hostile >/dev/null

# "PEAK_MIB SECONDS EXIT" of one run, bounded as said above.
measure() {
  local status=0
  ( ulimit -v 4194304; exec /usr/bin/time -f "%M %e" -o time.txt timeout 20 "$@" ) >/dev/null 2>err.txt || status=$?
  read -r kib secs < <(tail -n 1 time.txt)
  awk -v k="$kib" -v s="$secs" -v e="$status" 'BEGIN { printf "%.1f MiB %.3f s exit %d", k / 1024, s, e }'
}

echo "## Hostile files (peak memory, time, exit status)"
echo
echo "| file | command | before | after |"
echo "|---|---|---|---|"
for f in hostile/*; do
  name=$(basename "$f")
  case "$name" in
    *.grp) commands=("info" "convert") ;;
    *) commands=("pack") ;;
  esac
  for c in "${commands[@]}"; do
    rm -rf out
    if [[ $c == info ]]; then args=(info "$f"); else args=("$c" "$f" -o out/ -f); fi
    b=$(measure "$before" "${args[@]}")
    rm -rf out
    a=$(measure "$after" "${args[@]}")
    echo "| $name | $c | $b | $a |"
  done
done
echo
rm -rf out
echo "Eight hostile GRP files in one \`convert\` with the default -j: before $(measure "$before" convert hostile -o out/ -f);" \
  "after $(rm -rf out; measure "$after" convert hostile -o out/ -f)."
echo

# The batch: 48 pictures of 1024 x 768, the four kinds in turn.
mkdir batch
"$root/$build/bench/tool/tesmora_bench_png_levels" --write batch 48 1024 768
files=$(ls batch | wc -l)
# Seconds of `convert -j 4` (median of 5, before and after interleaved).
run_batch() {
  local tool="$1" out="$2"
  shift 2
  rm -rf "$out"
  local t0 t1
  t0=$(date +%s.%N)
  "$tool" convert batch -o "$out/" -j 4 -q "$@"
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}
median() { tr ' ' '\n' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
declare -A times=()
for _ in 1 2 3 4 5; do
  times[before]+="$(run_batch "$before" out-before) "
  times[default]+="$(run_batch "$after" out-default) "
  times[fast]+="$(run_batch "$after" out-fast --fast) "
  times[best]+="$(run_batch "$after" out-best --best) "
done
bytes() { du -cb "$1"/*.png | tail -n 1 | cut -f1; }
base_t=$(echo "${times[before]}" | median)
base_b=$(bytes out-before)
echo "## \`convert -j 4\` of $files pictures of 1024 x 768 (anime, photo, random, flat in turn; median of 5)"
echo
echo "| setting | files/s | x before | PNG bytes | x before |"
echo "|---|---|---|---|---|"
for s in before default fast best; do
  t=$(echo "${times[$s]}" | median)
  b=$(bytes "out-$s")
  awk -v s="$s" -v t="$t" -v bt="$base_t" -v b="$b" -v bb="$base_b" -v n="$files" \
    'BEGIN { printf "| %s | %.1f | %.2f | %d | %.3f |\n", s, n / t, bt / t, b, b / bb }'
done
# The same pictures through optipng -o1 and ImageMagick (its default PNG
# writer, which picks its own level and filters), one file at a time on 4 jobs.
cp -r out-before opti
t0=$(date +%s.%N)
ls opti/*.png | xargs -P 4 -n 1 optipng -o1 -quiet
t1=$(date +%s.%N)
awk -v a="$t0" -v b="$t1" -v bb="$base_b" -v by="$(bytes opti)" -v n="$files" \
  'BEGIN { printf "| optipng -o1 (on the PNGs of before) | %.1f | | %d | %.3f |\n", n / (b - a), by, by / bb }'
mkdir magick
t0=$(date +%s.%N)
ls out-before/*.png | xargs -P 4 -I{} sh -c '/usr/bin/convert-im6.q16 "$1" "magick/$(basename "$1")"' _ {}
t1=$(date +%s.%N)
awk -v a="$t0" -v b="$t1" -v bb="$base_b" -v by="$(bytes magick)" -v n="$files" \
  'BEGIN { printf "| ImageMagick defaults (PNG in, PNG out) | %.1f | | %d | %.3f |\n", n / (b - a), by, by / bb }'
echo
echo "Per kind, the PNG writer alone at every level (tesmora_bench_png_levels 1024 768):"
echo
echo '```'
"$root/$build/bench/tool/tesmora_bench_png_levels" 1024 768 5
echo '```'
