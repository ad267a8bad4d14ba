#!/usr/bin/env bash
# The README's sample command and the web stage (Node and npm as Debian 12
# has them) on a fresh Debian 12, as a new user runs them: scripts/fresh-debian.sh
# in a `debootstrap --variant=minbase bookworm` root under build/fresh-bookworm/,
# made and downloaded anew on every run (about 700 MB from the mirror and the
# npm registry, 5 to 8 minutes) and removed afterwards. Nothing is cached
# outside the build tree. Skips, saying why, where no such root can be run
# (not root; inside a chroot or container that allows no mount namespace).
# lane: fresh
# packages: fresh
set -euo pipefail
cd "$(dirname "$0")/../.."
exec </dev/null
if [[ "${TESMORA_FRESH_ROOT:-}" == 1 ]]; then
  echo "fresh-debian: SKIPPED: this already is a fresh root"
  exit 0
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "fresh-debian: SKIPPED: a debootstrap root needs root"
  exit 0
fi
if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "fresh-debian: SKIPPED: no private mount namespace can be made here (a chroot or container?), so no fresh root can be run"
  exit 0
fi
status=0
bash scripts/fresh-debian.sh bookworm "bash scripts/run-sample.sh" "bash scripts/test.sh 76" || status=$?
if [[ $status -eq 77 ]]; then
  echo "fresh-debian: SKIPPED: no fresh root can be run here (above)"
  exit 0
fi
exit $status
