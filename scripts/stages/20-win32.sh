#!/usr/bin/env bash
# The real 32-bit tesmora.spi, loaded by our Win32 host program under Wine.
set -euo pipefail
cmake --preset win32
cmake --build --preset win32
source scripts/wine-env.sh "$PWD/build/win32" win32
ctest --preset win32
wineserver -k || true
