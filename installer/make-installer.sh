#!/usr/bin/env bash
# Makes tesmora-X.Y.Z-setup.exe with Debian's NSIS (makensis) from the Windows
# trees: bash installer/make-installer.sh OUT_DIR
# Builds what goes in first: from the win32 tree tesmora.spi, tesmora.exe and
# the 32-bit codec, from the win64 tree tesmora.sph and the 64-bit codec; the
# page build/wasm/web/tesmora.html goes in when it has been built. Every
# binary goes in stripped, as in the ZIP.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:?usage: make-installer.sh OUT_DIR}")
bash scripts/build-tree.sh win32 tesmora_spi tesmora_cli tesmora_wic >/dev/null
bash scripts/build-tree.sh win64 tesmora_sph tesmora_wic >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win32/CMakeCache.txt)
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "make-installer: no project version in build/win32" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/wic32" "$stage/wic64" "$out"
# The notes as the ZIP has them: the version filled in, CRLF.
cp build/win32/package_files/INSTALL.txt build/win32/package_files/LICENSE.txt "$stage/"
i686-w64-mingw32-strip -o "$stage/tesmora.spi" build/win32/bin/tesmora.spi
i686-w64-mingw32-strip -o "$stage/tesmora.exe" build/win32/bin/tesmora.exe
i686-w64-mingw32-strip -o "$stage/wic32/tesmora-wic.dll" build/win32/bin/tesmora-wic.dll
x86_64-w64-mingw32-strip -o "$stage/tesmora.sph" build/win64/bin/tesmora.sph
x86_64-w64-mingw32-strip -o "$stage/wic64/tesmora-wic.dll" build/win64/bin/tesmora-wic.dll
if [[ -f build/wasm/web/tesmora.html ]]; then
  cp build/wasm/web/tesmora.html "$stage/"
else
  echo "make-installer: no build/wasm/web/tesmora.html; the installer goes without the page"
fi
setup="$out/tesmora-$version-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" installer/tesmora.nsi
echo "make-installer: $setup"
