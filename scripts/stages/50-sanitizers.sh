#!/usr/bin/env bash
# The whole native test suite under ASan+UBSan (stopping at the first report),
# and again under TSan for the concurrency tests and everything else.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -j "$(nproc)"
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan -j "$(nproc)"
