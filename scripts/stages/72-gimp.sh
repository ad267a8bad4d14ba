#!/usr/bin/env bash
# The GIMP file plug-in in GIMP itself, headless: installed with gimptool-2.0
# into a temporary GIMP profile, one GIMP start runs a Script-Fu batch
# (gimp/tests/grp_batch.scm) over fixtures our own code makes; then what GIMP
# wrote is compared with the library's decode, and the exported GRP files are
# expanded with msexpand. A second run, GIMP with its windows under Xvfb,
# exports as the menus do. Prints the load time of a 4096 x 4096 picture
# against GIMP's own PNG load of the same picture.
# packages: build tool tests tool-tests bench-build desktop-build gimp-build python-build gimp
set -euo pipefail
cd "$(dirname "$0")/../.."
exec </dev/null
bash scripts/build-tree.sh native tesmora_gimp tesmora_gimp_check
check="$PWD/build/native/gimp/tesmora_gimp_check"

work=$(mktemp -d)
xvfb=""
cleanup() {
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fixtures="$work/fixtures"
out="$work/out"
export GIMP2_DIRECTORY="$work/profile"
mkdir -p "$fixtures" "$out" "$GIMP2_DIRECTORY"/{brushes,dynamics,fonts,gradients,palettes,patterns,tool-presets}
# The user's own install steps, into the temporary profile: the binary and its catalogues.
gimptool-2.0 --install-bin build/native/gimp/file-grp
cp -r build/native/gimp/locale "$GIMP2_DIRECTORY/plug-ins/file-grp/"
"$check" fixtures "$fixtures"
cp gimp/tests/grp_batch.scm "$work/"

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "gimp check FAILED: $*"; }
expect() {  # expect WHAT COMMAND...
  local what="$1"
  shift
  if "$@"; then pass; else fail "$what"; fi
}

# Every message of the plug-in has its Japanese: the sources' messages against ja.po
# (msgcmp counts a missing, empty or fuzzy translation as missing).
xgettext --from-code=UTF-8 -k_ -kN_ --no-location -o "$work/tesmora-gimp.pot" gimp/*.c
expect "every message of the plug-in has Japanese (po/tesmora-gimp/ja.po)" \
  msgcmp po/tesmora-gimp/ja.po "$work/tesmora-gimp.pot"

started=$SECONDS
status=0
timeout 900 gimp-console-2.10 -i -d -f \
  -b "(begin (load \"$work/grp_batch.scm\") (load \"$fixtures/cases.scm\") (grp-batch \"$fixtures\" \"$out\"))" \
  -b '(gimp-quit 0)' >"$work/gimp.log" 2>&1 || status=$?
echo "gimp: the batch ran in $((SECONDS - started)) s (exit $status)"
results="$out/results.txt"
has_line() { grep -qxF -- "$1" "$results"; }

if [[ $status -ne 0 || ! -f "$results" ]] || ! grep -qx done "$results"; then
  cat "$work/gimp.log"
  [[ -f "$results" ]] && cat "$results"
  echo "gimp: the batch did not finish"
  exit 1
fi
expect "no plug-in crashed" bash -c "! grep -q 'Plug-in crashed' '$work/gimp.log'"

# Every fixture loads as an INDEXED image of 256 colours and one layer named after the file.
expect "what GIMP loaded (expected.txt against results.txt)" \
  diff "$fixtures/expected.txt" <(grep '^picture ' "$results")

# Its PNG and GRP exports, and the GRP loaded again, hold the library's indices and palette.
while read -r _ base _; do
  expect "$base: exported PNG" "$check" same "$fixtures/$base.grp" "$out/$base.png"
  expect "$base: exported GRP" "$check" same "$fixtures/$base.grp" "$out/$base.grp"
  expect "$base: GRP loaded again" "$check" same "$fixtures/$base.grp" "$out/$base.again.png"
  msexpand <"$out/$base.grp" >"$out/$base.expanded"
  expect "$base: msexpand gives the GRP image" "$check" expanded "$out/$base.grp" "$out/$base.expanded"
done < <(grep '^picture ' "$results")

# A cut stream says so; a declined file fails with the library's own sentence.
while IFS=$'\t' read -r kind base text; do
  if [[ $kind == cut ]]; then
    expect "$base: the cut stream's message" grep -qF -- "$text; the pixels the stream does not reach are index 0" \
      "$work/gimp.log"
  else
    expect "$base: declined with '$text'" \
      bash -c 'grep "^declined $1 " "$2" | grep -qF -- "$3"' _ "$base" "$results" "$text"
  fi
done <"$fixtures/messages.tsv"
expect "GIMP still loads a picture after every refusal" grep -q '^alive ' "$results"

# Palettised PNGs export as they are; a 16-entry colormap is padded with black.
expect "palette16.png kept its 16 colours" has_line "exported palette16 colors 48"
for base in palette16 palette256; do
  expect "$base.png exported as GRP" "$check" same "$fixtures/$base.png" "$out/$base.grp"
  msexpand <"$out/$base.grp" >"$out/$base.expanded"
  expect "$base: msexpand gives the GRP image" "$check" expanded "$out/$base.grp" "$out/$base.expanded"
done

# RGB and grey of few colours are packed exactly by the library, without GIMP's conversion.
expect "truecolor packed as RGB" has_line "packed truecolor type 0"
expect "grey packed as grey" has_line "packed grey type 1"
for base in truecolor grey; do
  expect "$base: the GRP shows the PNG's colours" "$check" colours "$fixtures/$base.png" "$out/$base.grp"
done
# More than 256 colours: refused with the count, exported once GIMP converted the image.
expect "many-colours refused with the count" bash -c 'grep "^refused many-colours " "$1" |
  grep -F "too many colours: the picture has 300" | grep -qF "convert the image to indexed first"' _ "$results"
expect "many-colours converted by GIMP" has_line "converted many-colours"
expect "many-colours: the converted GRP decodes" "$check" same "$out/many-colours.grp" "$out/many-colours.grp"
# Transparent pixels are refused with their count; an opaque alpha channel packs as it is.
expect "alpha refused with the count" bash -c 'grep "^refused-alpha palette16 " "$1" |
  grep -F "transparent: 16 pixels are not opaque" | grep -qF "flatten the image onto a colour first"' _ "$results"
expect "opaque alpha packed" "$check" colours "$fixtures/palette16.png" "$out/palette16-opaque.grp"

# The hostile-size table: every file refused (above, with the library's numbers), none loaded.
expect "no hostile file loaded" bash -c '! grep -q "^refusal .* loaded$" "$1"' _ "$results"
awk '$1 == "refusal" { if ($3 > worst) { worst = $3; name = $2 } n++ }
     END { printf "gimp: %d hostile files refused, the slowest in %.1f ms (%s), as GIMP'"'"'s load sees it\n",
                  n, worst / 1000, name }' "$results"

# As from the menus: GIMP with its windows, messages on the console instead of dialogs.
# Xvfb picks a free display and writes its number once it serves it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
deadline=$((SECONDS + 60))
until [[ -s "$work/display" ]] || (( SECONDS >= deadline )); do sleep 0.1; done
[[ -s "$work/display" ]] || { cat "$work/xvfb.log"; fail "Xvfb gave no display within 60 s"; exit 1; }
display=":$(head -n1 "$work/display")"
status=0
DISPLAY="$display" timeout 300 gimp --no-splash --no-data --console-messages \
  -b "(begin (load \"$work/grp_batch.scm\") (grp-interactive \"$fixtures\" \"$out\"))" \
  -b '(gimp-quit 0)' >"$work/gimp-gui.log" 2>&1 || status=$?
menu="$out/interactive.txt"
if [[ $status -ne 0 || ! -f "$menu" ]] || ! grep -qx done "$menu"; then
  cat "$work/gimp-gui.log"
  fail "GIMP with windows did not finish the interactive exports (exit $status)"
else
  expect "RGB from the menus: packed exactly" "$check" colours "$fixtures/truecolor.png" "$out/menu-truecolor.grp"
  expect "RGB from the menus: the image stays RGB" grep -qx "exported truecolor, image type now 0" "$menu"
  expect "transparency from the menus: flattened onto the background colour, and said" \
    grep -qF "menu-alpha.grp: 16 pixels that were not opaque were blended onto the background colour #ffffff" \
    "$work/gimp-gui.log"
  expect "transparency from the menus: exported" test -s "$out/menu-alpha.grp"
  expect "GRP opened and exported from the menus" "$check" same "$fixtures/anime-317x203.grp" "$out/menu-anime.grp"
fi

# In Japanese: a locale made for the run (no root needed), the plug-in's words from its
# catalogue; GIMP's own limit (Preferences, System Resources) set low in the profile's gimprc.
echo "(max-new-image-size 32K)" >"$GIMP2_DIRECTORY/gimprc"
mkdir -p "$work/locales"
localedef -i ja_JP -f UTF-8 "$work/locales/ja_JP.UTF-8"
status=0
LOCPATH="$work/locales" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 LANGUAGE=ja timeout 300 gimp-console-2.10 -i -d -f \
  -b "(begin (load \"$work/grp_batch.scm\") (grp-japanese \"$fixtures\" \"$out\"))" \
  -b '(gimp-quit 0)' >"$work/gimp-ja.log" 2>&1 || status=$?
japanese="$out/japanese.txt"
if [[ $status -ne 0 || ! -f "$japanese" ]] || ! grep -qx done "$japanese"; then
  cat "$work/gimp-ja.log"
  fail "GIMP under a Japanese locale did not finish (exit $status)"
else
  expect "Japanese: the plug-in's own refusal" \
    grep -qF "zero-width.grp: 0 x 5 の画像にはピクセルがありません" "$japanese"
  # GLib puts a no-break space between a size and its unit.
  expect "GIMP's maximum new image size honoured, in Japanese, with the numbers and the way to raise it" \
    bash -c 'grep -F "anime-317x203.grp: 317 x 203 の画像は GIMP で 62.8" "$1" |
      grep -F "KiB を使い、新しい画像の最大サイズ 32.0" | grep -qF "編集 > 設定 > システムリソース"' _ "$japanese"
  [[ $failed -eq 0 ]] || cat "$japanese"
  sed -n 's/^declined 20000x20000 /gimp: under ja_JP.UTF-8 the library says: /p' "$japanese"
fi

# What each hostile file costs the plug-in's own process, against a real load: its peak
# memory and time, from /usr/bin/time around the plug-in (GIMP starts it by its path).
peaks="$work/peaks.txt"
mkdir -p "$work/peak-profile/plug-ins/file-grp"
cp build/native/gimp/file-grp "$work/file-grp.real"
printf '#!/bin/sh\nexec /usr/bin/time -a -o "%s" -f "%%M %%e" "%s" "$@"\n' "$peaks" "$work/file-grp.real" \
  >"$work/peak-profile/plug-ins/file-grp/file-grp"
chmod +x "$work/peak-profile/plug-ins/file-grp/file-grp"
mapfile -t measured < <(sed -n 's/^refusal \([^ ]*\) .*/\1.grp/p' "$results"; echo tiny.grp; echo big.grp)
names=$(printf '"%s" ' "${measured[@]}")
GIMP2_DIRECTORY="$work/peak-profile" timeout 300 gimp-console-2.10 -i -d -f \
  -b "(begin (load \"$work/grp_batch.scm\") (grp-peaks \"$fixtures\" '($names)))" \
  -b '(gimp-quit 0)' >"$work/gimp-peaks.log" 2>&1 || true
# The first line is GIMP asking the new plug-in what it registers.
if [[ -f "$peaks" && $(wc -l <"$peaks") -eq $((${#measured[@]} + 1)) ]]; then
  tail -n +2 "$peaks" | paste -d' ' <(printf '%s\n' "${measured[@]}") - |
    awk '{ printf "gimp: the plug-in on %-28s peak %6.1f MiB, %5.2f s\n", $1, $2 / 1024, $3 }'
else
  echo "gimp: the plug-in's peaks were not measured ($(wc -l <"$peaks" 2>/dev/null || echo 0) lines)"
fi

# The speed of a load as GIMP users see it, best of five, not asserted.
us() { sed -n "s|^time $fixtures/$1 ||p" "$results"; }
awk -v grp="$(us big.grp)" -v png="$(us big.png)" -v tgrp="$(us tiny.grp)" -v tpng="$(us tiny.png)" 'BEGIN {
  printf "gimp: loading a 4096 x 4096 picture: GRP %.0f ms, PNG (GIMP'"'"'s own loader) %.0f ms, ratio %.2f\n",
         grp / 1000, png / 1000, grp / png
  printf "gimp: an 8 x 8 picture, what any load costs (the plug-in'"'"'s start): GRP %.0f ms, PNG %.0f ms\n",
         tgrp / 1000, tpng / 1000
}'

read -r grp_ms png_ms < <("$check" decode-time "$fixtures/big.grp" "$fixtures/big.png")
echo "gimp: the decoders alone, from memory: libtesmora $grp_ms ms, libpng $png_ms ms" \
  "(ratio $(awk -v a="$grp_ms" -v b="$png_ms" 'BEGIN { printf "%.2f", a / b }'))"

echo "gimp: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
