#!/usr/bin/env bash
# Line and branch coverage of the module's code reached by a corpus: builds
# the replay targets with clang's source-based coverage into build/fuzzcov,
# replays CORPUS_ROOT/<target>/ (default: the seed corpus) and prints the
# llvm-cov summary for lib/decode/, susie/fileio/ and susie/host/. Needs clang and llvm.
set -euo pipefail
cd "$(dirname "$0")/.."
corpus="${1:-}"
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B build/fuzzcov -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > /dev/null
cmake --build build/fuzzcov --target tesmora_fuzz > /dev/null
if [[ -z "$corpus" ]]; then
  corpus=build/fuzzcov/seeds
  rm -rf "$corpus"
  build/fuzzcov/fuzz/make_corpus "$corpus"
fi
rm -f build/fuzzcov/*.profraw
objects=()
for t in lzss picture picture_info is_supported; do
  LLVM_PROFILE_FILE="$PWD/build/fuzzcov/$t.profraw" build/fuzzcov/fuzz/fuzz_$t "$corpus/$t" > /dev/null
  objects+=(-object "build/fuzzcov/fuzz/fuzz_$t")
done
llvm-profdata merge -sparse build/fuzzcov/*.profraw -o build/fuzzcov/all.profdata
llvm-cov report "${objects[@]:1}" -instr-profile=build/fuzzcov/all.profdata lib/decode susie/fileio susie/host
