#!/usr/bin/env bash
# The real 32-bit tesmora.spi, loaded by our Win32 host program under Wine.
# lane: wine
# packages: build tool tests windows tool-windows
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-tree.sh win32
# The prefix's own server, started here and gone with the stage, also when a test fails.
source scripts/wine-env.sh "$PWD/build/win32" win32
trap wine_stop EXIT
ctest --preset win32
