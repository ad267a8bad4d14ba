#!/usr/bin/env bash
# The main job on the bundled sample: installs what is missing, builds the
# tesmora tool and converts examples/sample.grp to a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target tesmora_cli
mkdir -p build/sample
build/native/bin/tesmora info examples/sample.grp
build/native/bin/tesmora convert examples/sample.grp -o build/sample/sample.png --force
echo "The picture is in $PWD/build/sample/sample.png"
