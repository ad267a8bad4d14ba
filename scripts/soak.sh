#!/usr/bin/env bash
# Runs the README's test command in fresh clones of this tree's HEAD under
# each condition a machine of this project may be in, and prints one line per
# run: the condition, the exit code and the seconds it took.
#   idle        as it is
#   load        beside `stress-ng --cpu $(nproc)`, every core busy
#   two-cores   on two cores only (taskset -c 0,1), as a small machine has
#   debootstrap inside a fresh Debian root (scripts/fresh-debian.sh)
# Usage: bash scripts/soak.sh [--runs N] [--command CMD] [CONDITION...]
#   --runs N       runs of each condition, one after another (default 3)
#   --command CMD  what to run instead of `bash scripts/test.sh`, e.g.
#                  "bash scripts/test.sh 27" to soak one stage
#   CONDITION...   the conditions to run (default: all four, in the order above)
# The clones are made in build/soak/ and removed after each run (kept when it
# failed, with its log). Exits 1 if any run failed. A full run takes 10 to 30
# minutes, so the whole matrix takes hours: pick what a change needs.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

runs=3
command="bash scripts/test.sh"
conditions=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --command) command="$2"; shift 2 ;;
    idle|load|two-cores|debootstrap) conditions+=("$1"); shift ;;
    *) echo "soak: unknown argument $1 (conditions: idle load two-cores debootstrap)" >&2; exit 2 ;;
  esac
done
[[ ${#conditions[@]} -gt 0 ]] || conditions=(idle load two-cores debootstrap)
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "soak: --runs takes a count, not '$runs'" >&2; exit 2; }

bash scripts/setup.sh soak
[[ -z "$(git status --porcelain --untracked-files=no)" ]] ||
  echo "soak: the tree has uncommitted changes; the clones get the committed HEAD $(git rev-parse --short HEAD)"

base="$repo/build/soak"
mkdir -p "$base"
stress=""
stop_stress() {
  if [[ -n "$stress" ]]; then
    kill "$stress" 2>/dev/null || true
    wait "$stress" 2>/dev/null || true
    stress=""
  fi
}
trap stop_stress EXIT

# One run in a fresh clone: prints its line, returns its exit code.
one_run() {  # one_run CONDITION N
  local condition="$1" n="$2" clone="$base/$1-$2" log="$base/$1-$2.log" rc=0 t
  rm -rf "$clone"
  git clone -q --no-checkout "$repo" "$clone"
  git -C "$clone" checkout -q "$(git rev-parse HEAD)"
  t=$SECONDS
  case "$condition" in
    idle) (cd "$clone" && bash -c "$command") </dev/null >"$log" 2>&1 || rc=$? ;;
    load)
      stress-ng --cpu "$(nproc)" --timeout 4h >/dev/null 2>&1 &
      stress=$!
      (cd "$clone" && bash -c "$command") </dev/null >"$log" 2>&1 || rc=$?
      stop_stress ;;
    two-cores) (cd "$clone" && taskset -c 0,1 bash -c "$command") </dev/null >"$log" 2>&1 || rc=$? ;;
    debootstrap) (cd "$clone" && bash scripts/fresh-debian.sh "$command") </dev/null >"$log" 2>&1 || rc=$? ;;
  esac
  local took=$((SECONDS - t)) when at
  when=$(date -u +%H:%M)
  at=$(git -C "$clone" rev-parse --short HEAD)
  if [[ $rc -eq 0 ]]; then
    echo "soak: $condition run $n at $at: exit 0, $took s (ended $when UTC)"
    rm -rf "$clone" "$log"
  else
    echo "soak: $condition run $n at $at: exit $rc, $took s (ended $when UTC); clone and log kept: $clone, $log"
    grep -E '^=== .*FAILED|FAILED|failed' "$log" | tail -n 5 | sed 's/^/    /'
  fi
  return $rc
}

echo "soak: '$command' at $(git rev-parse --short HEAD), $runs run(s) of: ${conditions[*]} ($(nproc) cores)"
failed=0
for condition in "${conditions[@]}"; do
  for n in $(seq 1 "$runs"); do
    one_run "$condition" "$n" || failed=1
  done
done
exit $failed
