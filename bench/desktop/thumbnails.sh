#!/usr/bin/env bash
# What the desktop doors cost on a 4096 x 4096 photo-like picture and on every
# file of the hostile-size table, for the loaders of two build trees: peak
# memory (maximum resident set, /usr/bin/time -v) and wall time of one run
# each of gdk-pixbuf-thumbnailer -s 256 (as a file manager runs it),
# gdk_pixbuf_new_from_file_at_size 256, gdk_pixbuf_new_from_file, and Qt 5's
# QImageReader with a scaled size of 256 and in full.
#   bench/desktop/thumbnails.sh AFTER_BUILD [BEFORE_BUILD]
# BEFORE_BUILD is a tree of an earlier checkout with its gdk-pixbuf loader
# and Qt 5 plugin built; the measuring programs and the files come from AFTER_BUILD.
set -euo pipefail
cd "$(dirname "$0")/../.."
after="$1" before="${2:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source desktop/tests/prefix.sh
desktop_prefix "$after" "$work/after" >/dev/null
after_cache="$GDK_PIXBUF_MODULE_FILE"
files="$work/files"
mkdir -p "$files"
"$after/bench/tesmora_bench_picture" photo 4096 4096 "$files/photo-4096x4096.grp"
"$after/bin/tesmora_make_hostile" "$files" | awk '$1 ~ /\.grp$/ {print $1}' >"$work/hostile.txt"

caches=("after:$after_cache:$QT5_PLUGINS")
if [[ -n "$before" ]]; then
  loader=$(find "$before" -name libpixbufloader-grp.so | head -n 1)
  system_dir=$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)
  query=$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0)
  "$query" "$system_dir"/*.so "$loader" >"$work/before.cache"
  caches=("before:$work/before.cache:$before/desktop/qt5" "${caches[@]}")
fi

# measure LABEL COMMAND...: one run; peak MiB, milliseconds and the outcome.
measure() {
  local label="$1"
  shift
  local status=0 start end kib outcome
  start=$EPOCHREALTIME
  /usr/bin/time -v -o "$work/time.txt" timeout 120 "$@" >"$work/out.txt" 2>&1 || status=$?
  end=$EPOCHREALTIME
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  if [[ -f "$work/thumb.png" ]]; then
    outcome="thumbnail $(identify -format '%w x %h' "$work/thumb.png")"
  else
    outcome=$(grep -m1 '^load' "$work/out.txt" | sed 's/^load [^:]*: //; s/.*”: //' | cut -c1-80 || true)
    [[ -n "$outcome" ]] || outcome="exit $status: $(tail -n 1 "$work/out.txt" | cut -c1-60)"
  fi
  printf '| %s | %.1f | %.0f | %s |\n' "$label" "$(echo "$kib / 1024" | bc -l)" \
    "$(echo "($end - $start) * 1000" | bc -l)" "$outcome"
}

echo "| loader, door, file | peak MiB | ms | outcome |"
echo "|---|---|---|---|"
for entry in "${caches[@]}"; do
  IFS=: read -r name cache qt_plugins <<<"$entry"
  export GDK_PIXBUF_MODULE_FILE="$cache"
  for f in photo-4096x4096.grp $(cat "$work/hostile.txt"); do
    rm -f "$work/thumb.png"
    measure "$name, thumbnailer -s 256, $f" gdk-pixbuf-thumbnailer -s 256 "file://$files/$f" "$work/thumb.png"
    rm -f "$work/thumb.png"
    measure "$name, at_size 256, $f" "$after/desktop/tests/pixbuf_check" load "$files/$f" 256
    measure "$name, new_from_file, $f" "$after/desktop/tests/pixbuf_check" load "$files/$f"
    QT_PLUGIN_PATH="$qt_plugins" measure "$name, Qt 5 scaled 256, $f" \
      "$after/desktop/tests/qt5_reader_check" --load "$files/$f" 256
    QT_PLUGIN_PATH="$qt_plugins" measure "$name, Qt 5 in full, $f" "$after/desktop/tests/qt5_reader_check" --load "$files/$f"
  done
done
