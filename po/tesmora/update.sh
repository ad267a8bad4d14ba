#!/usr/bin/env bash
# Brings po/tesmora/ja.po up to date with the tool's messages: the template
# from tools/*.cpp (every _("...") and N_("...")), merged into ja.po, whose
# new entries then need their Japanese. Run from anywhere.
set -euo pipefail
cd "$(dirname "$0")/../.."
pot="$(mktemp)"
trap 'rm -f "$pot"' EXIT
xgettext --from-code=UTF-8 --keyword=_ --keyword=N_ --no-wrap --sort-output --package-name=tesmora -o "$pot" tools/*.cpp
sed -i "s/charset=CHARSET/charset=UTF-8/" "$pot"
msgmerge --quiet --no-wrap --sort-output --update --backup=none po/tesmora/ja.po "$pot"
