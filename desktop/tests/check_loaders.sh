#!/usr/bin/env bash
# The loaders of build tree BUILD, installed in a temporary prefix under WORK,
# on every fixture: gdk-pixbuf by file name, by file info and streamed in
# chunks, at a smaller size, Qt 5 and Qt 6 through QImageReader in full and
# scaled; their messages in Japanese and English; then every file of the
# hostile-size table through each.
#   desktop/tests/check_loaders.sh BUILD WORK
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$1" work="$2"
source desktop/tests/prefix.sh
desktop_prefix "$build" "$work"

tests="$build/desktop/tests"
"$tests/pixbuf_check" cases "$work/fixtures"
"$tests/pixbuf_check" scaled "$work/fixtures"
QT_PLUGIN_PATH="$QT5_PLUGINS" "$tests/qt5_reader_check" "$work/fixtures"
QT_PLUGIN_PATH="$QT6_PLUGINS" "$tests/qt6_reader_check" "$work/fixtures"
# Messages in the user's language: the catalogue complete, the words in Japanese
# under a real Japanese locale (glibc from 2.41 on ignores LANGUAGE under
# C.UTF-8): the system's ja_JP.UTF-8, else one localedef makes under WORK
# (found through LOCPATH), else the Japanese case is skipped and says so; and
# in English under C.UTF-8.
bash desktop/tests/check_catalogue.sh "$work/catalogue"
words() {  # words LANGUAGE LOCALE [VAR=VALUE...]
  local language="$1" locale="$2"
  shift 2
  env "$@" LC_ALL="$locale" LANGUAGE="$language" "$tests/pixbuf_check" words "$work/fixtures" "$language"
  env "$@" LC_ALL="$locale" LANGUAGE="$language" QT_PLUGIN_PATH="$QT5_PLUGINS" "$tests/qt5_reader_check" --words "$work/fixtures" "$language"
  env "$@" LC_ALL="$locale" LANGUAGE="$language" QT_PLUGIN_PATH="$QT6_PLUGINS" "$tests/qt6_reader_check" --words "$work/fixtures" "$language"
}
if locale -a 2>/dev/null | grep -qix 'ja_jp.utf-\?8'; then
  words ja ja_JP.UTF-8
elif mkdir -p "$work/locales" && localedef -i ja_JP -f UTF-8 "$work/locales/ja_JP.UTF-8" 2>/dev/null; then
  words ja ja_JP.UTF-8 LOCPATH="$work/locales"
else
  echo "loaders: SKIPPED the messages in Japanese: no ja_JP.UTF-8 locale here, and localedef could not make one (Debian package locales)"
fi
words en C.UTF-8
mkdir -p "$work/hostile"
"$build/bin/tesmora_make_hostile" "$work/hostile" >"$work/hostile/list.txt"
"$tests/pixbuf_check" hostile "$work/hostile"
# TESMORA_MAX_PIXELS: the loaders' one size limit, named in their refusals; "none" lifts it.
limited() {  # limited VALUE FILE WANTED: the loader's outcome for FILE under TESMORA_MAX_PIXELS=VALUE has WANTED
  local out
  out=$(TESMORA_MAX_PIXELS="$1" "$tests/pixbuf_check" load "$2")
  [[ $out == *"$3"* ]] || { echo "TESMORA_MAX_PIXELS=$1 $(basename "$2"): \"$out\", wanted \"$3\""; exit 1; }
}
limited 100 "$work/fixtures/sample.grp" \
  "too large: width 317 is above the limit of 100 (the environment variable TESMORA_MAX_PIXELS raises it)"
limited 64350 "$work/fixtures/sample.grp" "317 x 203 is 64351 pixels, above the limit of 64350"
limited 64351 "$work/fixtures/sample.grp" "load $work/fixtures/sample.grp: 317 x 203"
# Lifted, the sizes pass; the streamed load then stops at the bytes it would write.
limited none "$work/hostile/40000x40000.grp" "too large: 40000 x 40000 decodes to 4800000000 bytes, above the limit of"
limited "not a number" "$work/hostile/40000x40000.grp" "too large: width 40000 is above the limit of 32768"
echo "TESMORA_MAX_PIXELS: the loaders' limit, raised and lifted"
QT_PLUGIN_PATH="$QT5_PLUGINS" "$tests/qt5_reader_check" --hostile "$work/hostile"
QT_PLUGIN_PATH="$QT6_PLUGINS" "$tests/qt6_reader_check" --hostile "$work/hostile"
# What streaming costs: printed, never asserted (and not under a sanitizer).
[[ -z "${DESKTOP_PRELOAD:-}" ]] || exit 0
big=$(awk -F'\t' '$4 == "640x480" {print $1}' "$work/fixtures/cases.tsv")
"$tests/pixbuf_check" bench "$work/fixtures/$big" | grep '^bench'
"$tests/pixbuf_check" bench "$work/fixtures/sample.grp" | grep '^bench'
