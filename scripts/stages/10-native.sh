#!/usr/bin/env bash
# Native build with warnings as errors, and the unit tests.
# packages: build tool tests tool-tests bench-build desktop-build gimp-build python-build
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-tree.sh native
ctest --preset native -j "$(nproc)"
