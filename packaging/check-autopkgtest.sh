#!/usr/bin/env bash
# The autopkgtest of debian/tests/ (the installed tool, library and Python
# module on the sample), run by autopkgtest itself with its null runner: the
# throwaway root this runs in is the testbed, where it installs each test's
# Depends from build/debs and Debian's archive. It refuses to run anywhere
# else, since it installs packages.
#   bash scripts/throwaway-root.sh bash packaging/check-autopkgtest.sh   (after scripts/build-debs.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

check_name="autopkgtest"
source packaging/checks.sh
if [[ "${TESMORA_THROWAWAY_ROOT:-}" != 1 ]]; then
  echo "autopkgtest: runs only in a throwaway root: bash scripts/throwaway-root.sh bash $0" >&2
  exit 2
fi
shopt -s nullglob
debs=()
for deb in build/debs/*.deb; do
  [[ "$deb" == *-dbgsym_* ]] || debs+=("$deb")
done
shopt -u nullglob
[[ ${#debs[@]} -gt 0 ]] || { echo "autopkgtest: no .deb in build/debs"; exit 1; }

scratch=$(mktemp -d)
# The source tree as a source package holds it: no build/, no .git.
mkdir -p "$scratch/source"
tar -c --exclude=./build --exclude=./.git -f - . | tar -x -C "$scratch/source" -f -
# A testbed's environment: Debian's PATH, nothing of this shell's.
status=0
env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$scratch" LANG=C.UTF-8 \
  autopkgtest --summary-file="$scratch/summary" "${debs[@]}" "$scratch/source/" -- null \
  >"$scratch/log" 2>&1 || status=$?
for test in $(sed -n 's/^Tests: *//p' debian/tests/control); do
  result=$(awk -v t="$test" '$1 == t {print $2; exit}' "$scratch/summary" 2>/dev/null || true)
  if [[ "$result" == PASS ]]; then
    ok "$test: PASS ($(sed -n "/^autopkgtest \[[0-9:]*\]: test $test: \[-/,/^autopkgtest \[[0-9:]*\]: test $test: -/p" "$scratch/log" | sed -n '2,$p' | grep -v '^autopkgtest' | tail -n 1))"
  else
    say "$test: ${result:-no result}"
  fi
done
if [[ $status -ne 0 || $fail -ne 0 ]]; then
  sed -n '/^autopkgtest \[[0-9:]*\]: test /,$p' "$scratch/log" | tail -n 60
  echo "autopkgtest: FAILED (exit $status)"
  exit 1
fi
rm -rf "$scratch"
echo "autopkgtest: all passed"
