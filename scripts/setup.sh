#!/usr/bin/env bash
# Installs the Debian packages that are missing from the named lists in
# scripts/packages/ (GROUP.txt), or from all of them when none is named:
#   bash scripts/setup.sh build tool    # what building the tool needs
#   bash scripts/setup.sh               # everything the tests need
# Needs root (or sudo) only when something is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

lists=()
if [[ $# -eq 0 ]]; then
  lists=("$here"/packages/*.txt)
else
  for group in "$@"; do
    [[ -f "$here/packages/$group.txt" ]] || { echo "setup: no package list $group" >&2; exit 2; }
    lists+=("$here/packages/$group.txt")
  done
fi

# One install at a time, however many checkouts run this at once.
exec 9>/tmp/tesmora-setup.lock
flock 9

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done < <(cat "${lists[@]}")

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "setup: need root to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
# wine32 lives in the i386 architecture.
if [[ " ${missing[*]} " == *':i386 '* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
