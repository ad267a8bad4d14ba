#!/usr/bin/env bash
# Makes the downloads into build/dist/:
#   tesmora-X.Y.Z-windows.zip   tesmora.spi, tesmora.sph and tesmora.exe (those that
#                               this tree builds), tesmora.html (when the tree has the
#                               wasm preset), LICENSE.txt, INSTALL.txt
#   tesmora-X.Y.Z-setup.exe     the Windows installer (installer/make-installer.sh)
#   tesmora-X.Y.Z-wic-x86.dll   the WIC codec for 32-bit programs, and -x64.dll for
#                               64-bit ones (tesmora-wic.dll of each tree)
#   NAME_X.Y.Z-R_ARCH.deb       one Debian package per declared install component:
#                               libtesmora1, libtesmora-dev, tesmora and the front-ends',
#                               made from the deb preset's tree (/usr, Debian's hardening)
# Builds what they need first (run scripts/setup.sh once on a fresh machine).
set -euo pipefail
cd "$(dirname "$0")/.."
dist=build/dist
rm -rf "$dist"
mkdir -p "$dist"

presets=$(cmake --list-presets 2>/dev/null)
has_preset() { grep -q "\"$1\"" <<<"$presets"; }
build() { bash scripts/build-tree.sh "$1"; }

# The 64-bit module and the page come from trees of their own; the 32-bit tree's ZIP
# and the tool's package pick them up.
for preset in win64 wasm; do
  if has_preset "$preset"; then
    build "$preset"
  else
    echo "package: no $preset preset in this tree; the downloads go without what it builds"
  fi
done

build win32
rm -rf build/win32/packages
(cd build/win32 && cpack -G ZIP --config CPackConfig.cmake)
cp build/win32/packages/*.zip "$dist/"
# The installer (both WIC codecs, tesmora.exe, the page, the notes, the Susie
# plug-ins on request) and the two codec DLLs for registering by hand.
bash installer/make-installer.sh "$dist"
wic_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win32/CMakeCache.txt)
i686-w64-mingw32-strip -o "$dist/tesmora-$wic_version-wic-x86.dll" build/win32/bin/tesmora-wic.dll
x86_64-w64-mingw32-strip -o "$dist/tesmora-$wic_version-wic-x64.dll" build/win64/bin/tesmora-wic.dll

build deb
if [[ -f build/deb/CPackConfig.cmake ]]; then
  rm -rf build/deb/packages
  (cd build/deb && cpack -G DEB --config CPackConfig.cmake)
  cp build/deb/packages/*.deb "$dist/"
else
  echo "package: SKIPPED the Debian packages: the deb tree declares none (tesmora_deb_package)"
fi

echo "package: made"
ls -l "$dist"
