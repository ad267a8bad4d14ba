#!/usr/bin/env bash
# The README's sample command and the web stage (Node and npm as Debian 12
# has them) on a fresh Debian 12, as a new user runs them: scripts/fresh-debian.sh
# in a `debootstrap --variant=minbase` root under build/fresh-debian/, made and
# downloaded anew on every run (about 430 MB from the mirror and the npm
# registry, about 5 minutes) and removed afterwards. Nothing is cached
# outside the build tree.
# lane: fresh
# packages: fresh
set -euo pipefail
cd "$(dirname "$0")/../.."
exec </dev/null
if [[ $(id -u) -ne 0 ]]; then
  echo "fresh-debian: SKIPPED: a debootstrap root needs root"
  exit 0
fi
bash scripts/fresh-debian.sh "bash scripts/run-sample.sh" "bash scripts/test.sh 76"
