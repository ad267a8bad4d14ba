#!/usr/bin/env bash
# The main job on the bundled sample: installs what the tool needs, builds
# the tesmora tool alone and converts examples/sample.grp to a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build tool
build=build/sample-tool
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTESMORA_TESTS=OFF -DTESMORA_BENCH=OFF >/dev/null
cmake --build "$build" --target tesmora_cli
mkdir -p build/sample
"$build"/bin/tesmora info examples/sample.grp
"$build"/bin/tesmora convert examples/sample.grp -o build/sample/sample.png --force
echo "The picture is in $PWD/build/sample/sample.png"
echo "The tool is $PWD/$build/bin/tesmora (try: $build/bin/tesmora --help)"
