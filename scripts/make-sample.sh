#!/usr/bin/env bash
# Remakes examples/sample.grp: tesmora_make_sample draws the picture (an 8-bit
# BMP of our own, 317 x 203), tesmora pack turns it into the GRP image.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset native >/dev/null
cmake --build --preset native --target tesmora_cli tesmora_make_sample
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
build/native/bin/tesmora_make_sample "$work/sample.bmp"
build/native/bin/tesmora pack "$work/sample.bmp" -o examples/sample.grp --force
echo "examples/sample.grp remade"
