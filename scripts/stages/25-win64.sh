#!/usr/bin/env bash
# The 64-bit tesmora.sph, loaded by our 64-bit host program under Wine.
# lane: wine
# packages: build tool tests windows tool-windows
set -euo pipefail
cd "$(dirname "$0")/../.."
# The glibc locales Wine takes its code page and UI language from, for the
# plug-in's file-type text (ja_JP: 932 and Japanese, en_US: 1252 and English).
for loc in ja_JP en_US; do
  locale -a | grep -qix "$loc.utf8" || localedef -i "$loc" -f UTF-8 "$loc.UTF-8"
done
bash scripts/build-tree.sh win64
# The prefix's own server, started here and gone with the stage, also when a test fails.
source scripts/wine-env.sh "$PWD/build/win64" win64
trap wine_stop EXIT
ctest --preset win64
