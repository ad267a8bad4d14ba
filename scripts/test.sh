#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: each stage in
# scripts/stages in turn, stopping at the first that fails.
#   bash scripts/test.sh          every stage (the README's test command, and CI's)
#   bash scripts/test.sh quick    the native build and its tests, for the daily loop
#   bash scripts/test.sh 20 30    the named stages only
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
stages=()
if [[ "${1:-}" == quick ]]; then
  stages=(scripts/stages/10-*.sh)
elif [[ $# -gt 0 ]]; then
  for n in "$@"; do
    match=(scripts/stages/"$n"-*.sh)
    [[ -f "${match[0]}" ]] || { echo "test: no stage $n" >&2; exit 2; }
    stages+=("${match[0]}")
  done
else
  stages=(scripts/stages/*.sh)
fi

started=$SECONDS
for stage in "${stages[@]}"; do
  echo "=== ${stage##*/}"
  t=$SECONDS
  bash "$stage"
  echo "=== ${stage##*/} passed in $((SECONDS - t)) s"
done
echo "=== all stages passed in $((SECONDS - started)) s"
