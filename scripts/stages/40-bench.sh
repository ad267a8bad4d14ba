#!/usr/bin/env bash
# Builds the benchmarks and runs each once on tiny inputs, with the callgrind
# and peak-memory drivers: a smoke test that they work, not a measurement.
# packages: build tool tests tool-tests bench-build desktop-build gimp-build python-build bench
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-tree.sh native tesmora_bench tesmora_expand_once tesmora_peak_memory tesmora_two_step
build/native/bench/tesmora_bench --small --benchmark_min_time=0.001 --benchmark_repetitions=1 \
  --benchmark_enable_random_interleaving=false --benchmark_color=false
bash bench/callgrind.sh build/native 64x48
build/native/bench/tesmora_peak_memory anime 256 256
build/native/bench/tesmora_two_step --small 3
