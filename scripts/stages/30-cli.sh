#!/usr/bin/env bash
# The tesmora tool natively: the README's main command on the bundled sample
# (a build of the tool alone, with what scripts/run-sample.sh installs), and
# the compressor benchmark once as a smoke test. The tool's own tests run
# with the native suite (stage 10); tesmora.exe under Wine in stage 35.
# packages: build tool tests tool-tests bench-build desktop-build gimp-build python-build
set -euo pipefail
cd "$(dirname "$0")/../.."
# Nothing here reads a terminal; CI may have no standard input at all.
exec </dev/null
bash scripts/build-tree.sh native
bash scripts/run-sample.sh
# Not timed: only that it runs.
build/native/bench/compress/tesmora_bench_compress --benchmark_filter='LzssCompress/.*/640x480' \
  --benchmark_min_time=0.01
