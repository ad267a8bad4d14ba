#!/usr/bin/env bash
# What each file of the hostile table costs at the doors of this tree, against
# each door's baseline (a 16 x 16 picture through the same door), in one run:
# peak memory (GNU time's maximum resident set) and time, with the exit
# status or the outcome. The rows: every file of testing/hostile.h
# (tesmora_make_hostile), a 2 GiB sparse GRP whose head declares 32768 x 32768,
# a 2 GiB sparse GRP whose head is within the limits (13377 x 13377), and a
# FIFO with no writer. The doors: the tool's info, convert and pack, convert
# -j 8 of eight copies, tesmora.decode(path, "RGB") and Pillow's
# Image.open(path).load() with Image.MAX_IMAGE_PIXELS = None. Each run under a
# 4 GiB address-space limit and a 20 s timeout. A benchmark: it prints, and
# asserts nothing.
#   bash bench/doors/hostile.sh [BUILD_DIR]      (default build/native, built first)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
build="${1:-build/native}"
cmake --build "$build" --target tesmora_cli tesmora_make_hostile tesmora_python tesmora_py_reference -j 4 >/dev/null
tool="$root/$build/bin/tesmora"
py=/usr/bin/python3
export PYTHONPATH="$root/$build/python"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir hostile base
"$root/$build/bin/tesmora_make_hostile" hostile >/dev/null
# The baselines: a 16 x 16 picture as GRP and as BMP.
"$py" -c 'import sys, tesmora; open(sys.argv[1], "wb").write(tesmora.encode(bytes(range(256)), 16, 16, bytes(768)))' \
  base/base.grp
"$tool" convert base/base.grp -o base/ --format bmp -q
# 2 GiB sparse files behind a valid head, and a FIFO.
for size in 32768 13377; do
  "$root/$build/python/tesmora_py_reference" head-only "$size" "$size" "hostile/sparse-2gib-${size}x$size.grp"
  truncate -s 2G "hostile/sparse-2gib-${size}x$size.grp"
done
mkfifo hostile/fifo.grp

# "PEAK_KIB SECONDS OUTCOME" of one run.
measure() {
  local status=0
  ( ulimit -v 4194304; exec /usr/bin/time -f "%M %e" -o time.txt timeout 20 "$@" ) >out.txt 2>err.txt || status=$?
  read -r kib secs < <(tail -n 1 time.txt)
  local outcome="exit $status"
  [[ -s out.txt ]] && outcome=$(tail -n 1 out.txt)
  echo "$kib $secs $outcome"
}
pyrun() {  # pyrun decode|pillow PATH
  measure "$py" -c '
import sys, tesmora, tesmora.pillow
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
try:
    tesmora.decode(sys.argv[2], "RGB") if sys.argv[1] == "decode" else Image.open(sys.argv[2]).load()
    print("decoded")
except Exception as error:
    print(type(error).__name__)' "$1" "$2"
}
run() {  # run DOOR PATH
  local door="$1" f="$2"
  rm -rf out
  case "$door" in
    info) measure "$tool" info "$f" ;;
    convert|pack) measure "$tool" "$door" "$f" -o out/ -f ;;
    convert-j8|pack-j8)
      rm -rf many
      mkdir many
      for k in 1 2 3 4 5 6 7 8; do cp --sparse=always "$f" "many/$k.${f##*.}"; done
      measure "$tool" "${door%-j8}" many -o out/ -f -j 8 ;;
    decode|pillow) pyrun "$door" "$f" ;;
  esac
}
doors_of() {
  case "$1" in
    fifo.grp) echo info convert decode pillow ;;
    sparse-*) echo info convert decode pillow ;;
    *.grp) echo info convert convert-j8 decode pillow ;;
    *) echo pack pack-j8 ;;
  esac
}

declare -A base_kib base_s
for door in info convert convert-j8 decode pillow; do
  read -r k s _ < <(run "$door" base/base.grp)
  base_kib[$door]=$k base_s[$door]=$s
done
for door in pack pack-j8; do
  read -r k s _ < <(run "$door" base/base.bmp)
  base_kib[$door]=$k base_s[$door]=$s
done

echo "## Hostile files at every door of this tree, over each door's 16 x 16 baseline"
echo
echo "| door | baseline |"
echo "|---|---|"
for door in info convert convert-j8 pack pack-j8 decode pillow; do
  awk -v d="$door" -v k="${base_kib[$door]}" -v s="${base_s[$door]}" 'BEGIN { printf "| %s | %.1f MiB, %.2f s |\n", d, k / 1024, s }'
done
echo
echo "| file | door | peak over baseline | time over baseline | outcome |"
echo "|---|---|---|---|---|"
worst_kib=0 worst_s=0
for f in hostile/*; do
  name=$(basename "$f")
  for door in $(doors_of "$name"); do
    read -r k s outcome < <(run "$door" "$f")
    awk -v n="$name" -v d="$door" -v k="$k" -v s="$s" -v bk="${base_kib[$door]}" -v bs="${base_s[$door]}" -v o="$outcome" \
      'BEGIN { printf "| %s | %s | %+.1f MiB | %+.3f s | %s |\n", n, d, (k - bk) / 1024, s - bs, o }'
    worst_kib=$(awk -v a="$worst_kib" -v k="$k" -v b="${base_kib[$door]}" 'BEGIN { d = k - b; print (d > a ? d : a) }')
    worst_s=$(awk -v a="$worst_s" -v s="$s" -v b="${base_s[$door]}" 'BEGIN { d = s - b; print (d > a ? d : a) }')
  done
done
echo
awk -v k="$worst_kib" -v s="$worst_s" \
  'BEGIN { printf "Worst over the baseline: %.1f MiB, %.3f s (targets: 64 MiB, 0.1 s).\n", k / 1024, s }'
