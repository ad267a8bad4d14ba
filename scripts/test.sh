#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the stages in
# scripts/stages.
#   bash scripts/test.sh          every stage (the README's test command, and CI's)
#   bash scripts/test.sh quick    the native build and its tests, for the daily loop
#   bash scripts/test.sh 20 30    the named stages only, one after another
# A full run takes the stages in three steps: the 1x stages first (the native
# build that later stages reuse), then the 2x to 7x stages in lanes side by
# side (a stage names its lane in a "# lane: NAME" line; stages of one lane,
# such as those sharing a Wine prefix, run in turn), then the 8x and 9x stages
# (the downloads, made from every tree). TESMORA_SERIAL=1 runs them in turn.
# First it installs what the chosen stages need: each names its package lists
# (scripts/packages/) in a "# packages: LIST..." line.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == quick ]]; then
  selected=(scripts/stages/1[0-9]-*.sh)
elif [[ $# -gt 0 ]]; then
  selected=()
  for n in "$@"; do
    match=(scripts/stages/"$n"-*.sh)
    [[ -f "${match[0]}" ]] || { echo "test: no stage $n" >&2; exit 2; }
    selected+=("${match[0]}")
  done
else
  selected=(scripts/stages/*.sh)
fi
mapfile -t lists < <(sed -n 's/^# packages: *//p' "${selected[@]}" | tr ' ' '\n' | grep -v '^$' | sort -u)
[[ ${#lists[@]} -eq 0 ]] || bash scripts/setup.sh "${lists[@]}"

run_stage() {
  local stage="$1" t=$SECONDS
  echo "=== ${stage##*/}"
  if bash "$stage"; then
    echo "=== ${stage##*/} passed in $((SECONDS - t)) s"
  else
    echo "=== ${stage##*/} FAILED after $((SECONDS - t)) s"
    return 1
  fi
}

run_in_turn() {
  local stage
  for stage in "$@"; do run_stage "$stage" || return 1; done
}

started=$SECONDS
if [[ $# -gt 0 ]]; then
  run_in_turn "${selected[@]}"
elif [[ "${TESMORA_SERIAL:-0}" == 1 ]]; then
  run_in_turn scripts/stages/*.sh
else
  run_in_turn scripts/stages/1[0-9]-*.sh
  # The lanes, each stage in the lane its "# lane:" line names (else its own).
  declare -A lanes=()
  order=()
  for stage in scripts/stages/[2-7][0-9]-*.sh; do
    lane=$(sed -n 's/^# lane: *\([A-Za-z0-9_-]*\).*/\1/p' "$stage" | head -n 1)
    [[ -n "$lane" ]] || lane=$(basename "$stage" .sh)
    [[ -n "${lanes[$lane]:-}" ]] || order+=("$lane")
    lanes[$lane]="${lanes[$lane]:-} $stage"
  done
  logs=build/test-logs
  rm -rf "$logs"
  mkdir -p "$logs"
  declare -A pids=()
  for lane in "${order[@]}"; do
    # shellcheck disable=SC2086
    (run_in_turn ${lanes[$lane]} </dev/null >"$logs/$lane.log" 2>&1) &
    pids[$lane]=$!
  done
  failed=()
  for lane in "${order[@]}"; do
    if wait "${pids[$lane]}"; then result=passed; else result=FAILED; failed+=("$lane"); fi
    echo "=== lane $lane ($(echo ${lanes[$lane]} | xargs -n1 basename | tr '\n' ' ')) $result; its log:"
    cat "$logs/$lane.log"
  done
  if [[ ${#failed[@]} -gt 0 ]]; then
    echo "=== FAILED lanes: ${failed[*]}"
    exit 1
  fi
  run_in_turn scripts/stages/[89][0-9]-*.sh
fi
echo "=== all stages passed in $((SECONDS - started)) s"
