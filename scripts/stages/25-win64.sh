#!/usr/bin/env bash
# The 64-bit tesmora.sph, loaded by our 64-bit host program under Wine.
# lane: wine
# packages: build tool tests windows tool-windows
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-tree.sh win64
# The Wine server goes with the stage, also when a test fails.
trap 'wineserver -k 2>/dev/null || true' EXIT
source scripts/wine-env.sh "$PWD/build/win64" win64
ctest --preset win64
