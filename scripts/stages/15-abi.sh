#!/usr/bin/env bash
# The shared library keeps the ABI it was released with (scripts/abi.sh check).
# packages: build tool tests tool-tests bench-build desktop-build gimp-build python-build abi
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/abi.sh check
