#!/usr/bin/env bash
# What the streaming decoder buys the desktop doors, on flat, photo-like and
# noise pictures of 640 x 480 to 8192 x 8192, for the loaders of build tree
# BUILD: the peak memory (maximum resident set, /usr/bin/time -v) of
# gdk-pixbuf-thumbnailer -s 256 and of Qt 5's scaled read, and the loader's own
# instructions (callgrind, the loader's functions and what they call) fed in
# 1-byte chunks against one write of the whole file.
#   bench/desktop/stream.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source desktop/tests/prefix.sh
desktop_prefix "$build" "$work/prefix" >/dev/null

peak() {
  /usr/bin/time -v -o "$work/time.txt" timeout 300 "$@" >/dev/null 2>&1 || true
  awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$work/time.txt"
}

# The loader's share: instructions inside its load_increment and stop_load.
share() {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" --toggle-collect='*LoadIncrement*' \
    --toggle-collect='*StopLoad*' "$build/desktop/tests/pixbuf_check" feed "$1" "$2" >/dev/null 2>&1
  callgrind_annotate "$work/cg.out" 2>/dev/null | awk '/PROGRAM TOTALS/ && !done {gsub(",", "", $1); print $1; done = 1}'
}

echo "| picture | file KiB | thumbnailer -s 256 peak MiB | Qt 5 scaled 256 peak MiB | loader instructions, one write | 1-byte chunks | ratio |"
echo "|---|---|---|---|---|---|---|"
for kind in flat photo noise; do
  for size in 640x480 1920x1080 4096x4096 8192x8192; do
    f="$work/$kind-$size.grp"
    "$build/bench/tesmora_bench_picture" "$kind" "${size%x*}" "${size#*x}" "$f"
    thumb=$(peak gdk-pixbuf-thumbnailer -s 256 "file://$f" "$work/thumb.png")
    qt=$(QT_PLUGIN_PATH="$QT5_PLUGINS" peak "$build/desktop/tests/qt5_reader_check" --load "$f" 256)
    whole="-" bytes="-" ratio="-"
    # Callgrind runs ~50x slower: the share only on the pictures up to 1920 x 1080.
    if [[ $size == 640x480 || $size == 1920x1080 ]] && command -v valgrind >/dev/null; then
      whole=$(share "$f" 1000000000)
      bytes=$(share "$f" 1)
      ratio=$(awk -v a="$bytes" -v b="$whole" 'BEGIN {printf "%.2f", a / b}')
    fi
    printf '| %s %s | %d | %s | %s | %s | %s | %s |\n' "$kind" "$size" $(( $(stat -c %s "$f") / 1024 )) \
      "$thumb" "$qt" "$whole" "$bytes" "$ratio"
    rm -f "$f" "$work/thumb.png"
  done
done
