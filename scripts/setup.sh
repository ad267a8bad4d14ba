#!/usr/bin/env bash
# Installs the Debian packages that are missing from the named lists in
# scripts/packages/ (GROUP.txt), or from all of them when none is named:
#   bash scripts/setup.sh build tool    # what building the tool needs
#   bash scripts/setup.sh               # everything the tests need
# A line "PACKAGE !COMMAND" installs PACKAGE only when no COMMAND is on PATH:
# a tool the machine already has from elsewhere (npm with another Node) is
# used as it is, never replaced. A line "PACKAGE @RELEASE" installs PACKAGE
# only on that Debian release (VERSION_CODENAME in /etc/os-release: bookworm,
# trixie), for what one release names otherwise or lacks; both conditions may
# stand on one line. Nothing is removed or upgraded.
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

# The release a "@RELEASE" line is matched against.
release=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
[[ -n "$release" ]] || echo "setup: /etc/os-release names no VERSION_CODENAME; lines for one release are left out" >&2

missing=()
while read -r pkg conditions; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  wanted=1
  for condition in $conditions; do
    case "$condition" in
      '!'*) ! command -v "${condition#!}" >/dev/null || wanted=0 ;;
      '@'*) [[ "${condition#@}" == "$release" ]] || wanted=0 ;;
      \#*) break ;;
      *) echo "setup: $pkg: no such condition $condition" >&2; exit 2 ;;
    esac
  done
  [[ $wanted -eq 1 ]] || continue
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done < <(cat "${lists[@]}")
mapfile -t missing < <(printf '%s\n' ${missing[@]+"${missing[@]}"} | grep -v '^$' | sort -u)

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
  echo "setup: adding the i386 architecture (for wine32:i386)"
  $sudo dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt or dpkg at work (an upgrade, another checkout): wait for it rather than fail.
wait_lock=(-o DPkg::Lock::Timeout=600)
# apt-get update takes the lists lock, which the timeout above does not cover.
for try in $(seq 30); do
  $sudo apt-get "${wait_lock[@]}" update -q && break
  [[ $try -lt 30 ]] || { echo "setup: apt-get update kept failing" >&2; exit 1; }
  echo "setup: apt-get update failed (another apt at work?); trying again in 10 s"
  sleep 10
done
$sudo apt-get "${wait_lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
