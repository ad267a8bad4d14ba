#!/usr/bin/env bash
# Native build with warnings as errors, and the unit tests. The tests of the
# tool's Japanese run under a generated ja_JP.UTF-8 (glibc from 2.41 on ignores
# LANGUAGE under C.UTF-8): made here with localedef when it is missing and this
# runs as root, as stage 35 does; otherwise those tests skip and say so.
# packages: build tool tests tool-tests bench-build desktop-build gimp-build python-build
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! locale -a 2>/dev/null | grep -qix 'ja_jp.utf-\?8'; then
  if [[ $(id -u) -eq 0 ]] && localedef -i ja_JP -f UTF-8 ja_JP.UTF-8; then
    echo "native: made the ja_JP.UTF-8 locale for the tests of the tool's Japanese"
  else
    echo "native: SKIPPED Messages.JapaneseWhereTheUserReadsJapanese: no ja_JP.UTF-8 locale here, and only root can make one (localedef -i ja_JP -f UTF-8 ja_JP.UTF-8)"
  fi
fi
bash scripts/build-tree.sh native
ctest --preset native -j "$(nproc)"
