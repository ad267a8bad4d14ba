#!/usr/bin/env bash
# GNOME's image viewer Loupe decodes only through glycin's loaders: the
# native build's glycin loader (desktop/glycin/, Debian 13; skips elsewhere,
# saying so) with the MIME type from a temporary prefix, through libglycin on
# every desktop fixture and the hostile-size table, in glycin's bwrap sandbox
# where namespaces can be made here, else without it (the check says which).
# lane: glycin
# packages: build tool tests tool-tests bench-build desktop-build gimp-build python-build desktop glycin
set -euo pipefail
cd "$(dirname "$0")/../.."
exec </dev/null
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if ! compgen -G "/usr/share/cargo/registry/glycin-utils-3.*" >/dev/null; then
  if [[ "$codename" == bookworm ]]; then
    echo "SKIPPED: glycin loaders need Debian 13 (glycin-utils)"
    exit 0
  fi
  echo "glycin: no glycin-utils crate on $codename (bash scripts/setup.sh glycin installs it)"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash scripts/build-tree.sh native glycin_loader_grp glycin_check tesmora_desktop_fixtures tesmora_make_hostile \
  tesmora_desktop_catalogues
bash desktop/glycin/tests/check_glycin.sh build/native "$work"
