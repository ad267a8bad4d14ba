#!/usr/bin/env bash
# Configures and builds one preset's tree: bash scripts/build-tree.sh PRESET [TARGET...]
# A lock per tree lets stages that run side by side share a tree safely: the
# second waits for the first and then finds its targets built.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="$1"
shift
mkdir -p build
exec 8>"build/.$preset.lock"
flock 8
cmake --preset "$preset" >/dev/null
if [[ $# -gt 0 ]]; then
  cmake --build --preset "$preset" --target "$@"
else
  cmake --build --preset "$preset"
fi
