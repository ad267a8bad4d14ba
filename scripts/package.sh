#!/usr/bin/env bash
# Makes the downloads into build/dist/:
#   tesmora-X.Y.Z-windows.zip  tesmora.spi, tesmora.sph and tesmora.exe (those that
#                              this tree builds), LICENSE.txt, INSTALL.txt
#   tesmora_X.Y.Z_ARCH.deb     the tesmora tool with its man page
# Builds what they need first (run scripts/setup.sh once on a fresh machine).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${TESMORA_JOBS:-4}"
dist=build/dist
rm -rf "$dist"
mkdir -p "$dist"

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

# The 64-bit module comes from its own tree; the 32-bit tree's ZIP picks it up.
if grep -q '"win64"' <<<"$(cmake --list-presets 2>/dev/null)"; then
  build win64
else
  echo "package: no win64 preset in this tree; the ZIP holds no tesmora.sph"
fi

build win32
rm -rf build/win32/packages
(cd build/win32 && cpack -G ZIP --config CPackConfig.cmake)
cp build/win32/packages/*.zip "$dist/"

build native
if [[ -f build/native/CPackConfig.cmake ]]; then
  rm -rf build/native/packages
  (cd build/native && cpack -G DEB --config CPackConfig.cmake)
  cp build/native/packages/*.deb "$dist/"
else
  echo "package: SKIPPED the Debian package: this tree has no command-line tool (CMake target tesmora_cli) to put in it"
fi

echo "package: made"
ls -l "$dist"
