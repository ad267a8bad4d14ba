#!/usr/bin/env bash
# Fails when a message of the tool has no Japanese: every _("...") and
# N_("...") of tools/*.cpp must have a translation in po/tesmora/ja.po that
# is neither empty nor fuzzy (po/tesmora/update.sh merges new ones in).
set -euo pipefail
root="$1"
pot="$(mktemp)"
trap 'rm -f "$pot"' EXIT
xgettext --from-code=UTF-8 --keyword=_ --keyword=N_ --no-wrap -o "$pot" "$root"/tools/*.cpp
sed -i "s/charset=CHARSET/charset=UTF-8/" "$pot"
msgcmp "$root/po/tesmora/ja.po" "$pot"
msgfmt --check -o /dev/null "$root/po/tesmora/ja.po"
echo "every message of the tool has Japanese"
