#!/usr/bin/env bash
# KDE Plasma 6 (Debian 13; skips elsewhere, saying so): a GRP's thumbnail as
# Dolphin asks for it, KF6's KIO::PreviewJob (desktop/tests/kde/, a program
# of its own on libkf6kio-dev, Qt's offscreen platform), with the gdk-pixbuf
# loader and tesmora-grp.thumbnailer from a temporary prefix found through
# XDG_DATA_DIRS and GDK_PIXBUF_MODULE_FILE (the user's own set-up untouched:
# HOME, configuration and cache are temporary too). The thumbnail comes from
# that freedesktop thumbnailer file, not from the Qt plugin: without the file
# there is none. A file that is no picture gets none; KIO's size limit (MaximumSize in
# kdeglobals' [PreviewSettings], set by Dolphin's preview settings) is honoured.
# packages: build tool tests tool-tests bench-build desktop-build gimp-build python-build desktop kde
set -euo pipefail
cd "$(dirname "$0")/../.."
exec </dev/null
if ! compgen -G "/usr/lib/*/cmake/KF6KIO/KF6KIOConfig.cmake" >/dev/null; then
  echo "kde: SKIPPED: no KF6 KIO here (libkf6kio-dev, from Debian 13 on), so no KDE Plasma 6 thumbnails to ask for"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash scripts/build-tree.sh native
mkdir -p build
exec 8>build/.kde.lock
flock 8
cmake -S desktop/tests/kde -B build/kde -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/kde
exec 8>&-

source desktop/tests/prefix.sh
desktop_prefix build/native "$work"
mkdir -p "$work/home" "$work/config" "$work/cache/thumbnails" "$work/run"
chmod 700 "$work/run"
# Named as a GRP, and SZDD-compressed, but what it expands to is no picture.
printf 'SZDD\x88\xf0\x27\x33A\x00\x05\x00\x00\x00\xffhello' >"$work/not-a-picture.grp"
preview() {  # preview FILE SIZE EXPECT: what KIO gives for FILE, as kde_preview_check judges it
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run" \
    QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='kf.*=false' build/kde/kde_preview_check "$@"
}
sample="$work/fixtures/sample.grp"
size=$(build/native/bin/tesmora info "$sample" | grep -oE '[0-9]+ ?x ?[0-9]+' | head -n 1 | tr -d ' ')
[[ "$size" =~ ^[0-9]+x[0-9]+$ ]] || { echo "kde: no picture size from tesmora info"; exit 1; }

failed=0
check() { preview "$@" || failed=1; }
echo "kde: without tesmora-grp.thumbnailer (the Qt plugin does not make thumbnails for KIO):"
check "$sample" 256 none
mkdir -p "$work/share/thumbnailers"
cp "$work/prefix/share/thumbnailers/tesmora-grp.thumbnailer" "$work/share/thumbnailers/"
echo "kde: with it:"
check "$sample" 256 "$size"
check "$sample" 128 "$size"
check "$work/not-a-picture.grp" 256 none
echo "kde: with a preview size limit below the file's size, then above it:"
printf '[PreviewSettings]\nMaximumSize=%d\n' "$(($(stat -c %s "$sample") - 1))" >"$work/config/kdeglobals"
check "$sample" 256 none
printf '[PreviewSettings]\nMaximumSize=%d\n' "$(stat -c %s "$sample")" >"$work/config/kdeglobals"
check "$sample" 256 "$size"
if [[ $failed -ne 0 ]]; then
  echo "kde: FAILED"
  exit 1
fi
echo "kde: all passed"
