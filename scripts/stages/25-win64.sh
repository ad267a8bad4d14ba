#!/usr/bin/env bash
# The 64-bit tesmora.sph, loaded by our 64-bit host program under Wine.
set -euo pipefail
cmake --preset win64
cmake --build --preset win64
source scripts/wine-env.sh "$PWD/build/win64" win64
ctest --preset win64
wineserver -k || true
