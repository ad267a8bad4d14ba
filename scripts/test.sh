#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: each stage in
# scripts/stages in turn. Stops at the first stage that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
for stage in scripts/stages/*.sh; do
  echo "=== ${stage##*/}"
  bash "$stage"
done
echo "=== all stages passed"
