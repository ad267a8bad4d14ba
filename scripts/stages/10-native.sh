#!/usr/bin/env bash
# Native build with warnings as errors, and the unit tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-tree.sh native
ctest --preset native -j "$(nproc)"
