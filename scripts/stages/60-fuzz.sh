#!/usr/bin/env bash
# libFuzzer targets (clang, ASan+UBSan): replay the kept regression inputs,
# then fuzz every target from the seed corpus at once for FUZZ_SECONDS each
# (default 60). Any crash, leak, timeout or broken promise fails the stage and
# leaves the input in build/fuzz/ci/.
# packages: build tool tests tool-tests bench-build desktop-build gimp-build python-build fuzz
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${FUZZ_SECONDS:-60}"
bash scripts/build-tree.sh fuzz tesmora_fuzz
bin=build/fuzz/fuzz
work=build/fuzz/ci
rm -rf "$work"
mkdir -p "$work"
"$bin/make_corpus" "$work/seeds"
"$bin/picture_files_corpus" "$work/seeds"
targets=(lzss measure picture picture_info is_supported decode_api decode_scaled_api encode_api pack_api stream_api picture_files)

for t in "${targets[@]}"; do
  if [[ -d fuzz/regressions/$t ]]; then
    "$bin/fuzz_$t" -runs=1 -timeout=10 fuzz/regressions/"$t"/* > "$work/$t.replay.log" 2>&1 ||
      { cat "$work/$t.replay.log"; echo "regression input of $t fails"; exit 1; }
  fi
done

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -dict=fuzz/grp.dict -print_final_stats=1 -artifact_prefix="$work/$t-" \
    "$work/$t" "$work/seeds/$t" > "$work/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$t: $(grep -E '^stat::number_of_executed_units' "$work/$t.log" | awk '{print $2}') runs," \
         "$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$work/$t.log" | tail -1)"
  else
    failed=1
    echo "fuzz_$t FAILED"
    grep -E -A30 'ERROR|broken:|SUMMARY' "$work/$t.log" | head -60
  fi
done
exit $failed
