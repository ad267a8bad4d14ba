#!/usr/bin/env bash
# The shared library keeps the ABI it was released with (scripts/abi.sh check).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/abi.sh check
