#!/usr/bin/env bash
# The 64-bit tesmora.sph, loaded by our 64-bit host program under Wine.
# lane: wine
# packages: build tool tests windows tool-windows
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-tree.sh win64
# The prefix's own server, started here and gone with the stage, also when a test fails.
source scripts/wine-env.sh "$PWD/build/win64" win64
trap wine_stop EXIT
ctest --preset win64
