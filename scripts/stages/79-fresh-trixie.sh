#!/usr/bin/env bash
# The README's sample command and the stages of the Linux doors on a fresh
# Debian 13, as a new user runs them: scripts/fresh-debian.sh in a
# `debootstrap --variant=minbase trixie` root under build/fresh-trixie/, made
# and downloaded anew on every run and removed afterwards. The doors' stages
# are those of the desktop loaders, KDE, GIMP, glycin and Python, whichever of
# them the tree has (by their file names). Skips, saying why, where no such
# root can be run (not root; inside a chroot or container that allows no
# mount namespace).
# lane: fresh-trixie
# packages: fresh
set -euo pipefail
cd "$(dirname "$0")/../.."
exec </dev/null
if [[ "${TESMORA_FRESH_ROOT:-}" == 1 ]]; then
  echo "fresh-trixie: SKIPPED: this already is a fresh root"
  exit 0
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "fresh-trixie: SKIPPED: a debootstrap root needs root"
  exit 0
fi
if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "fresh-trixie: SKIPPED: no private mount namespace can be made here (a chroot or container?), so no fresh root can be run"
  exit 0
fi
mapfile -t stages < <(find scripts/stages -maxdepth 1 -regextype posix-extended \
  -regex '.*/[0-9]+-(desktop|kde|gimp|glycin|python)[^/]*\.sh' -printf '%f\n' | sort | cut -d- -f1)
[[ ${#stages[@]} -gt 0 ]] || { echo "fresh-trixie: no door stages in scripts/stages"; exit 1; }
echo "fresh-trixie: run-sample.sh, then stages ${stages[*]}"
status=0
bash scripts/fresh-debian.sh trixie "bash scripts/run-sample.sh" "bash scripts/test.sh ${stages[*]}" || status=$?
if [[ $status -eq 77 ]]; then
  echo "fresh-trixie: SKIPPED: no fresh root can be run here (above)"
  exit 0
fi
exit $status
