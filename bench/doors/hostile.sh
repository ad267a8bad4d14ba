#!/usr/bin/env bash
# What each file of the hostile table costs at the doors of this tree, against
# each door's baseline (a 16 x 16 picture through the same door), in one run:
# peak memory (GNU time's maximum resident set) and time, with the exit
# status or the outcome. The rows: every file of testing/hostile.h
# (tesmora_make_hostile), a 2 GiB sparse GRP whose head declares 32768 x 32768,
# a 2 GiB sparse GRP whose head is within the limits (13377 x 13377), and a
# FIFO with no writer. The doors: the tool's info, convert and pack, convert
# -j 8 of eight copies, tesmora.decode(path, "RGB") and Pillow's
# Image.open(path).load() with Image.MAX_IMAGE_PIXELS = None; the gdk-pixbuf
# loader at full size and at 256 (desktop/tests/pixbuf_check load), the
# thumbnailer (gdk-pixbuf-thumbnailer -s 256, a scratch cache), the Qt 5 and
# Qt 6 plugins at full size and at 256 (qt_reader_check --load), all from a
# temporary prefix as desktop/tests/prefix.sh makes it; and GIMP's plug-in
# process (one GIMP start loading every file, the plug-in run under GNU time,
# as stage 72 measures it); under Wine (a prefix of its own, build/bench-wine,
# its server started first, the codec registered), tesmora.exe convert and
# WIC by file name in full and scaled to 256 (tests/wic_host load). A Wine
# program runs in the Unix process GNU time waits for, so its maximum
# resident set is the Windows process's peak working set (Wine's VmHWM; the
# host's own figure, which it prints, agrees). Each run but GIMP's under a
# 4 GiB address-space limit and a 20 s timeout. A benchmark: it prints, and
# asserts nothing.
#   bash bench/doors/hostile.sh [BUILD_DIR]      (default build/native, built first)
#   DOORS="info pixbuf qt5" bash bench/doors/hostile.sh     only these doors
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
export LC_ALL=C.UTF-8  # messages in English, cut by characters
build="${1:-build/native}"
cmake --build "$build" --target tesmora_cli tesmora_make_hostile tesmora_python tesmora_py_reference \
  pixbufloader_grp tesmora_qt5_grp tesmora_qt6_grp tesmora_desktop_fixtures pixbuf_check qt5_reader_check \
  qt6_reader_check tesmora_gimp -j 4 >/dev/null
all_doors="info convert convert-j8 pack pack-j8 decode pillow pixbuf pixbuf-256 thumbnailer qt5 qt5-256 qt6 qt6-256
  gimp exe wic wic-256"
all_doors=$(echo $all_doors)
doors="${DOORS:-$all_doors}"
wants() { [[ " $doors " == *" $1 "* ]]; }
tool="$root/$build/bin/tesmora"
tests="$root/$build/desktop/tests"
py=/usr/bin/python3
export PYTHONPATH="$root/$build/python"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [[ " $doors " == *" exe "* || " $doors " == *" wic"* ]]; then
  bash scripts/build-tree.sh win32 tesmora_cli tesmora_wic wic_host >/dev/null
  source scripts/wine-env.sh -
  wine_prefix "$root/build/bench-wine" win32 >/dev/null 2>&1
  wine_start
  trap 'wine_stop; rm -rf "$work"' EXIT
  wine regsvr32 /s "$(winepath -w "$root/build/win32/bin/tesmora-wic.dll")"
fi
# The desktop loaders as their packages install them, in a prefix of the run.
source desktop/tests/prefix.sh
desktop_prefix "$root/$build" "$work/desktop" >/dev/null
export XDG_CACHE_HOME="$work/cache"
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
  # Read once before any door: the first reader of a fresh sparse file would
  # pay for the page cache's zero pages (seconds), not for what the door does.
  cat "hostile/sparse-2gib-${size}x$size.grp" >/dev/null
done
mkfifo hostile/fifo.grp

# "PEAK_KIB SECONDS OUTCOME" of one run.
measure() {
  local status=0
  ( ulimit -v 4194304; exec /usr/bin/time -f "%M %e" -o time.txt timeout 20 "$@" ) >out.txt 2>err.txt || status=$?
  read -r kib secs < <(tail -n 1 time.txt)
  local outcome="exit $status"
  [[ -s out.txt ]] && outcome=$(tail -n 1 out.txt)
  # The loaders' checks: what the load said, without the path.
  if grep -q '^load ' out.txt 2>/dev/null; then
    outcome=$(sed -n 's/^load [^:]*: //; s/^Failed to load image “[^”]*”: //p' out.txt | head -n 1)
  fi
  [[ -z "$outcome" && -s err.txt ]] && outcome=$(tail -n 1 err.txt)
  outcome=${outcome//$'\r'/}
  outcome=${outcome//|//}
  outcome=${outcome:0:60}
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
    pixbuf) measure "$tests/pixbuf_check" load "$f" ;;
    pixbuf-256) measure "$tests/pixbuf_check" load "$f" 256 ;;
    thumbnailer) rm -f thumb.png; measure gdk-pixbuf-thumbnailer -s 256 "$f" thumb.png ;;
    qt5|qt6) QT_PLUGIN_PATH=$([[ $door == qt5 ]] && echo "$QT5_PLUGINS" || echo "$QT6_PLUGINS") \
      measure "$tests/${door}_reader_check" --load "$f" ;;
    qt5-256|qt6-256) QT_PLUGIN_PATH=$([[ $door == qt5-256 ]] && echo "$QT5_PLUGINS" || echo "$QT6_PLUGINS") \
      measure "$tests/${door%-256}_reader_check" --load "$f" 256 ;;
    gimp) gimp_row "$f" ;;
    exe) mkdir -p out; measure wine "$root/build/win32/bin/tesmora.exe" convert "$(winepath -w "$f")" -o 'out\' -f ;;
    wic) measure wine "$root/build/win32/tests/wic_host/wic_host.exe" load "$(winepath -w "$f")" ;;
    wic-256) measure wine "$root/build/win32/tests/wic_host/wic_host.exe" load "$(winepath -w "$f")" 256 ;;
  esac
}
grp_doors="info convert convert-j8 decode pillow pixbuf pixbuf-256 thumbnailer qt5 qt5-256 qt6 qt6-256 gimp exe wic wic-256"
doors_of() {
  local list
  case "$1" in
    fifo.grp) list="${grp_doors/convert-j8 /}" list="${list/ gimp/}" ;;  # GIMP would wait for a writer
    sparse-*) list="${grp_doors/convert-j8 /}" ;;
    *.grp) list="$grp_doors" ;;
    *) list="pack pack-j8" ;;
  esac
  local d
  for d in $list; do wants "$d" && echo "$d"; done
}

# GIMP: one start loads every GRP file of the run in turn, with the plug-in
# under GNU time (GIMP starts it by its path); gimp_row then reads a file's line.
gimp_peaks() {  # gimp_peaks FILE...
  local tree="$root/$build" profile="$work/gimp-profile" plugins
  local variant
  variant=$(cat "$tree/gimp/variant.txt")
  mkdir -p "$profile" "$work/gimp-home"
  (
    export HOME="$work/gimp-home" XDG_CONFIG_HOME="$work/gimp-home/.config"
    unset DISPLAY WAYLAND_DISPLAY
    case "$variant" in
      gimp2) export GIMP2_DIRECTORY="$profile"
             mkdir -p "$profile"/{brushes,dynamics,fonts,gradients,palettes,patterns,tool-presets}
             gimptool-2.0 --install-bin "$tree/gimp/file-grp" >/dev/null ;;
      gimp3) export GIMP3_DIRECTORY="$profile"
             gimptool-3.0 --install-bin "$tree/gimp/file-grp" >/dev/null ;;
    esac
    plugins="$profile/plug-ins/file-grp"
    cp -r "$tree/gimp/locale" "$plugins/"
    echo "(max-new-image-size 128M)" >"$profile/gimprc"
    cp "$tree/gimp/file-grp" "$work/file-grp.real"
    rm -f "$plugins/file-grp" "$work/gimp-peaks.txt"
    printf '#!/bin/sh\nexec /usr/bin/time -a -o "%s" -f "%%M %%e" "%s" "$@"\n' "$work/gimp-peaks.txt" \
      "$work/file-grp.real" >"$plugins/file-grp"
    chmod +x "$plugins/file-grp"
    local names="" f
    for f in "$@"; do names+="\"$f\" "; done
    local expr="(begin (load \"$root/gimp/tests/$variant.scm\") (load \"$root/gimp/tests/grp_batch.scm\") (grp-peaks \"$work\" '($names)))"
    if [[ $variant == gimp2 ]]; then
      timeout 600 gimp-console-2.10 -i -d -f -b "$expr" -b '(gimp-quit 0)' >"$work/gimp.log" 2>&1 || true
    else
      timeout 600 gimp-console-3.0 -i -d -f --quit --batch-interpreter plug-in-script-fu-eval -b "$expr" \
        >"$work/gimp.log" 2>&1 || true
    fi
    # GIMP asks the plug-in what it registers first: the loads are the last lines.
    if [[ -f "$work/gimp-peaks.txt" ]]; then
      tail -n "$#" "$work/gimp-peaks.txt" | paste -d' ' <(printf '%s\n' "$@") - >"$work/gimp-peaks.named"
    fi
  )
}
gimp_row() {  # gimp_row PATH: "PEAK_KIB SECONDS OUTCOME" from the GIMP run
  local line
  line=$(awk -v f="$1" '$1 == f { print $2, $3 }' "$work/gimp-peaks.named" 2>/dev/null)
  [[ -n "$line" ]] && echo "$line plug-in" || echo "0 0 not-measured"
}
if wants gimp; then
  gimp_files=(base/base.grp)
  for f in hostile/*.grp; do [[ $f == hostile/fifo.grp ]] || gimp_files+=("$f"); done
  gimp_peaks "${gimp_files[@]}"
fi

declare -A base_kib base_s
for door in $doors; do
  case "$door" in pack*) b=base/base.bmp ;; *) b=base/base.grp ;; esac
  read -r k s _ < <(run "$door" "$b")
  base_kib[$door]=$k base_s[$door]=$s
done

echo "## Hostile files at every door of this tree, over each door's 16 x 16 baseline"
echo
echo "| door | baseline |"
echo "|---|---|"
for door in $doors; do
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
