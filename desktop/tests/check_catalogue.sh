#!/usr/bin/env bash
# Every message the desktop loaders mark for translation (N_("...")) has its
# Japanese in po/tesmora-desktop/ja.po, untranslated or fuzzy counting as
# missing, and every catalogue there is valid.
#   desktop/tests/check_catalogue.sh WORK
set -euo pipefail
cd "$(dirname "$0")/../.."
work="$1"
mkdir -p "$work"
xgettext --language=C++ --keyword=N_ --from-code=UTF-8 --package-name=tesmora-desktop -o "$work/tesmora-desktop.pot" \
  desktop/common/*.cpp desktop/gdk-pixbuf/*.cpp desktop/qt/*.cpp
grep -q '^msgid "[^"]' "$work/tesmora-desktop.pot" || { echo "catalogue: no message found in the sources"; exit 1; }
for po in po/tesmora-desktop/*.po; do
  msgfmt --check -o /dev/null "$po"
  msgcmp "$po" "$work/tesmora-desktop.pot" || { echo "catalogue: $po lacks a translation"; exit 1; }
done
[[ -f po/tesmora-desktop/ja.po ]] || { echo "catalogue: no Japanese"; exit 1; }
echo "catalogue: $(grep -c '^msgid "[^"]' "$work/tesmora-desktop.pot") messages, every one translated"
