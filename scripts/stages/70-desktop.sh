#!/usr/bin/env bash
# The Linux desktop loaders: the native build's gdk-pixbuf loader and Qt 5 and
# Qt 6 plugins on every fixture from a temporary prefix; the MIME type, the
# thumbnailer and Eye of GNOME under Xvfb (its screenshot kept in
# build/desktop/); the Debian packages installed and purged; then the loader
# checks again on an AddressSanitizer build of their own (build/desktop-asan).
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash scripts/build-tree.sh native
bash desktop/tests/check_loaders.sh build/native "$work/native"
bash desktop/tests/check_desktop.sh build/native "$work/desktop" build/desktop/eog-screenshot.png
# The packages come from the tree the downloads are made from.
bash scripts/build-tree.sh deb
bash desktop/tests/check_packages.sh build/deb build/native "$work/packages"

# A tree of its own: the loaders, their checks and what they link, nothing else.
sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
mkdir -p build
exec 8>build/.desktop-asan.lock
flock 8
cmake -S . -B build/desktop-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESMORA_WERROR=ON \
  -DTESMORA_DESKTOP=ON -DTESMORA_BENCH=OFF -DTESMORA_GIMP=OFF -DTESMORA_PYTHON=OFF \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" \
  >/dev/null
cmake --build build/desktop-asan --target tesmora_shared pixbufloader_grp tesmora_qt5_grp tesmora_qt6_grp \
  tesmora_desktop_fixtures tesmora_make_hostile pixbuf_check qt5_reader_check qt6_reader_check
# gdk-pixbuf-query-loaders is not built with ASan: the runtime must come first to load the loader.
DESKTOP_PRELOAD=$(gcc -print-file-name=libasan.so) \
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  bash desktop/tests/check_loaders.sh build/desktop-asan "$work/asan"
