#!/usr/bin/env bash
# The whole native test suite under ASan+UBSan (stopping at the first report),
# and again under TSan for the concurrency tests and everything else but the
# single-threaded expander sweeps (every cut and count, which ASan covers and
# which take minutes under TSan without testing a thread).
# packages: build tool tests tool-tests bench-build desktop-build gimp-build python-build
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-tree.sh asan
ctest --preset asan -j "$(nproc)"
bash scripts/build-tree.sh tsan
ctest --preset tsan -j "$(nproc)" -E '^(scalar\.)?(LzssDifferential|Widths/StagedDecode)\.'
