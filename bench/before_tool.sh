# The tesmora tool as it was at a revision, for the benchmarks that compare
# before and after in one run: sourced, then `before=$(before_tool REV NAME)`
# builds it once from `git archive REV` in build/bench-NAME-before-REV (kept
# for the next run) and prints the path of its tesmora.
before_tool() {  # before_tool REV NAME
  local dir="$root/build/bench-$2-before-$1"
  if [[ ! -x "$dir/build/bin/tesmora" ]]; then
    rm -rf "$dir"
    mkdir -p "$dir/src"
    git archive "$1" | tar -x -C "$dir/src"
    cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTESMORA_TESTS=OFF -DTESMORA_BENCH=OFF >/dev/null
    cmake --build "$dir/build" --target tesmora_cli -j 4 >/dev/null
  fi
  echo "$dir/build/bin/tesmora"
}
