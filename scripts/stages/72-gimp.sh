#!/usr/bin/env bash
# The GIMP file plug-in in GIMP itself, headless, in whichever GIMP the machine
# has: GIMP 2.10 (gimp-console-2.10, Debian 12) or GIMP 3 (gimp-console-3.0,
# Debian 13), as the build picked (gimp/gimp2/ or gimp/gimp3/). The plug-in is
# installed into a temporary GIMP profile, never the user's; one GIMP start
# runs a Script-Fu batch (gimp/tests/grp_batch.scm, over gimp2.scm or
# gimp3.scm) over fixtures our own code makes; then what GIMP wrote is
# compared with the library's decode, and the exported GRP files are expanded
# with msexpand. A second run, GIMP with its windows under Xvfb, exports as the
# menus do. Prints the load time of a 4096 x 4096 picture against GIMP's own
# PNG load of the same picture.
#   TESMORA_GIMP_BUILD=DIR   build in DIR instead of the native preset's tree
#                            (a Debian 13 root sharing this checkout with a 12 one)
# packages: build tool tests tool-tests bench-build desktop-build gimp-build python-build gimp
set -euo pipefail
cd "$(dirname "$0")/../.."
exec </dev/null
if ! pkg-config --exists gimp-3.0 && ! pkg-config --exists gimpui-2.0; then
  echo "SKIPPED: GIMP plug-in: no libgimp-2.0 or libgimp-3.0 to build it against"
  exit 0
fi
targets=(tesmora_gimp tesmora_gimp_check tesmora_cli)
if [[ -n "${TESMORA_GIMP_BUILD:-}" ]]; then
  tree="$TESMORA_GIMP_BUILD"
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESMORA_WERROR=ON -DTESMORA_GIMP=ON \
    -DTESMORA_REQUIRE_ALL_DOORS=ON >/dev/null
  cmake --build "$tree" --target "${targets[@]}"
else
  tree=build/native
  bash scripts/build-tree.sh native "${targets[@]}"
fi
tree="$(cd "$tree" && pwd)"
variant=$(cat "$tree/gimp/variant.txt")
check="$tree/gimp/tesmora_gimp_check"
tool="$tree/bin/tesmora"

work=$(mktemp -d)
xvfb=""
cleanup() {
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fixtures="$work/fixtures"
out="$work/out"
profile="$work/profile"
# GIMP's own state stays in the run's folder too (GIMP 3 writes below $HOME).
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$fixtures" "$out" "$profile" "$HOME"
case "$variant" in
  gimp2)
    export GIMP2_DIRECTORY="$profile"
    console=gimp-console-2.10
    mkdir -p "$profile"/{brushes,dynamics,fonts,gradients,palettes,patterns,tool-presets}
    # The user's own install steps, into the temporary profile: the binary and its catalogues.
    gimptool-2.0 --install-bin "$tree/gimp/file-grp"
    # One GIMP start running the expression in $1, its output in the file $2.
    batch() {
      timeout "${3:-900}" gimp-console-2.10 -i -d -f -b "$1" -b '(gimp-quit 0)' >"$2" 2>&1
    }
    batch_with_windows() {
      timeout 300 gimp --no-splash --no-data --console-messages -b "$1" -b '(gimp-quit 0)' >"$2" 2>&1
    }
    ;;
  gimp3)
    export GIMP3_DIRECTORY="$profile"
    console=gimp-console-3.0
    gimptool-3.0 --install-bin "$tree/gimp/file-grp"
    batch() {
      timeout "${3:-900}" gimp-console-3.0 -i -d -f --quit --batch-interpreter plug-in-script-fu-eval \
        -b "$1" >"$2" 2>&1
    }
    batch_with_windows() {
      timeout 300 gimp-3.0 --no-splash --no-data --console-messages --quit \
        --batch-interpreter plug-in-script-fu-eval -b "$1" >"$2" 2>&1
    }
    ;;
  *) echo "gimp: the build made no plug-in for a GIMP this stage knows ($variant)"; exit 1 ;;
esac
plugins="$profile/plug-ins/file-grp"
test -x "$plugins/file-grp"
cp -r "$tree/gimp/locale" "$plugins/"
# GIMP's maximum new image size as GIMP ships it, whatever the machine's gimprc says.
echo "(max-new-image-size 128M)" >"$profile/gimprc"
"$check" fixtures "$fixtures"
cp "gimp/tests/$variant.scm" "$work/adapter.scm"
cp gimp/tests/grp_batch.scm "$work/"
scm() {  # the Script-Fu that loads the batch and runs $1
  echo "(begin (load \"$work/adapter.scm\") (load \"$work/grp_batch.scm\") $1)"
}
# GIMP picks a loader by a file's first bytes when its name says nothing.
cp "$fixtures/anime-317x203.grp" "$fixtures/grp-by-magic.bin"
cp "$fixtures"/[0-9]*-SZDD-text-file.grp "$fixtures/szdd-by-magic.bin"
# 2 GiB files (sparse): a head above GIMP's limit, and a small picture, each followed by zeros.
cp "$fixtures/16384x16384.grp" "$fixtures/sparse-above-limit.grp"
cp "$fixtures/anime-317x203.grp" "$fixtures/sparse-picture.grp"
truncate -s 2G "$fixtures/sparse-above-limit.grp" "$fixtures/sparse-picture.grp"
echo "gimp: testing the $variant plug-in in $($console --version | head -n1)"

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
# (msgcmp counts a missing, empty or fuzzy translation as missing), both GIMPs' sources.
xgettext --from-code=UTF-8 -k_ -kN_ --no-location -o "$work/tesmora-gimp.pot" gimp/*/*.c
expect "every message of the plug-in has Japanese (po/tesmora-gimp/ja.po)" \
  msgcmp po/tesmora-gimp/ja.po "$work/tesmora-gimp.pot"

started=$SECONDS
status=0
batch "$(scm "(begin (load \"$fixtures/cases.scm\") (grp-batch \"$fixtures\" \"$out\"))")" "$work/gimp.log" ||
  status=$?
echo "gimp: the batch ran in $((SECONDS - started)) s (exit $status)"
results="$out/results.txt"
has_line() { grep -qxF -- "$1" "$results"; }

if [[ $status -ne 0 || ! -f "$results" ]] || ! grep -qx done "$results"; then
  cat "$work/gimp.log"
  [[ -f "$results" ]] && cat "$results"
  echo "gimp: the batch did not finish"
  exit 1
fi
expect "no plug-in crashed" bash -c "! grep -qi 'plug-in crashed' '$work/gimp.log'"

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

# A cut stream says so; a declined file fails with the library's own sentence, one above
# GIMP's maximum new image size with GIMP's words and the way to raise it; a hostile
# file whose picture GIMP can hold loads at what its stream gives.
while IFS=$'\t' read -r kind base text; do
  case $kind in
    cut)
      expect "$base: the cut stream's message" grep -qF -- "$text; the pixels the stream does not reach are index 0" \
        "$work/gimp.log" ;;
    loads) expect "$base: loaded" grep -q "^loaded $base " "$results" ;;
    limit)
      expect "$base: above GIMP's limit, with how to raise it" bash -c 'grep "^declined $1 " "$2" | grep -F -- "$3" |
        grep -qF "raise it in Edit > Preferences > System Resources (gimprc: max-new-image-size)"' \
        _ "$base" "$results" "$text" ;;
    *)
      expect "$base: declined with '$text'" \
        bash -c 'grep "^declined $1 " "$2" | grep -qF -- "$3"' _ "$base" "$results" "$text" ;;
  esac
done <"$fixtures/messages.tsv"
expect "GIMP still loads a picture after every refusal" grep -q '^alive ' "$results"

# Palettised PNGs export as they are; a 16-entry colormap is padded with black.
expect "palette16.png kept its 16 colours" has_line "exported palette16 colors 16"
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
# One packing policy: the tool packs the same PNGs to the same bytes (grey over the grey ramp).
for base in truecolor grey; do
  "$tool" pack -q "$fixtures/$base.png" -o "$work/tool-$base.grp" >/dev/null
  expect "$base: GIMP's GRP is the tool's, byte for byte" cmp "$work/tool-$base.grp" "$out/$base.grp"
done
# More than 256 colours: refused with the count, exported once GIMP converted the image.
expect "many-colours refused with the count" bash -c 'grep "^refused many-colours " "$1" |
  grep -F "the image has 300 colours, and a GRP image holds at most 256. Convert it to indexed first" |
  grep -qvF "quantise"' _ "$results"
expect "many-colours converted by GIMP" has_line "converted many-colours"
expect "many-colours: the converted GRP decodes" "$check" same "$out/many-colours.grp" "$out/many-colours.grp"
# Transparent pixels are refused with their count; an opaque alpha channel packs as it is.
expect "alpha refused with the count" bash -c 'grep "^refused-alpha palette16 " "$1" |
  grep -F "16 pixels are not opaque, and a GRP image holds no transparency. Flatten the image first" |
  grep -qvF "onto a background colour"' _ "$results"
expect "opaque alpha packed" "$check" colours "$fixtures/palette16.png" "$out/palette16-opaque.grp"

# Two layers: exported with the picture's colours, the image left with both.
expect "two layers: exported, the image keeps its layers" has_line "two-layers exported, layers now 2"
expect "two layers: the picture's colours" "$check" colours "$fixtures/truecolor.png" "$out/two-layers.grp"
if [[ $variant == gimp3 ]]; then
  expect "two layers: merged into a copy, and said" \
    grep -qF "two-layers.grp: the GRP file was written from a copy of the image with its layers merged" "$work/gimp.log"
fi

# GIMP picks our loader for a GRP file by its first bytes, and not for another SZDD file.
expect "a GRP file named .bin comes to the plug-in by its magic" grep -q "^loaded grp-by-magic 317x203$" "$results"
expect "an SZDD file of something else does not" \
  bash -c 'grep "^declined szdd-by-magic " "$1" | grep -qvF "szdd-by-magic.bin: "' _ "$results"
# An export as from the menus without a display: a message, or (GIMP 3, which asks nothing) done.
if [[ $variant == gimp2 ]]; then
  expect "RUN-INTERACTIVE without a display: said in words" \
    bash -c 'grep "^no-display refused " "$1" | grep -qF "there is no display to ask on"' _ "$results"
else
  expect "RUN-INTERACTIVE without a display: exported" has_line "no-display exported"
fi
# 2 GiB files: refused from their first bytes, or loaded from what their stream needs.
expect "2 GiB behind a head above the limit: refused with GIMP's limit" \
  bash -c 'grep "^declined sparse-above-limit " "$1" | grep -qF "raise it in Edit > Preferences"' _ "$results"
expect "2 GiB behind a small picture: loaded" has_line "loaded sparse-picture 317x203"

# The hostile-size table: no file refused by the defaults costs GIMP the picture it declares.
expect "no hostile file refused by GIMP's limits loaded" bash -c 'for base in $(sed -n "s/^refusal \([^ ]*\) .* loaded$/\1/p" "$1"); do
  grep -q "^loads	$base	" "$2" || exit 1; done' _ "$results" "$fixtures/messages.tsv"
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
DISPLAY="$display" batch_with_windows "$(scm "(grp-interactive \"$fixtures\" \"$out\")")" "$work/gimp-gui.log" ||
  status=$?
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
echo "(max-new-image-size 32K)" >"$profile/gimprc"
mkdir -p "$work/locales"
localedef -i ja_JP -f UTF-8 "$work/locales/ja_JP.UTF-8"
status=0
LOCPATH="$work/locales" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 LANGUAGE=ja \
  batch "$(scm "(grp-japanese \"$fixtures\" \"$out\")")" "$work/gimp-ja.log" 300 || status=$?
japanese="$out/japanese.txt"
if [[ $status -ne 0 || ! -f "$japanese" ]] || ! grep -qx done "$japanese"; then
  cat "$work/gimp-ja.log"
  fail "GIMP under a Japanese locale did not finish (exit $status)"
else
  expect "Japanese: the plug-in's own refusal" \
    grep -qF "zero-width.grp: 0 × 5 の画像には画素がありません" "$japanese"
  # GLib puts a no-break space between a size and its unit.
  expect "GIMP's maximum new image size honoured, in Japanese, with the numbers and the way to raise it" \
    bash -c 'grep -F "anime-317x203.grp: 317 × 203 の画像は GIMP で 62.8" "$1" |
      grep -F "KiB を使い、新しい画像の最大サイズ 32.0" | grep -qF "編集 > 設定 > システムリソース"' _ "$japanese"
  [[ $failed -eq 0 ]] || cat "$japanese"
  sed -n 's/^declined 20000x20000 /gimp: under ja_JP.UTF-8 the library says: /p' "$japanese"
fi

# What each hostile file costs the plug-in's own process, against a real load: its peak
# memory and time, from /usr/bin/time around the plug-in (GIMP starts it by its path),
# in a second profile whose plug-in is that wrapper.
peaks="$work/peaks.txt"
echo "(max-new-image-size 128M)" >"$profile/gimprc"
rm -rf "$plugins/file-grp"
cp "$tree/gimp/file-grp" "$work/file-grp.real"
printf '#!/bin/sh\nexec /usr/bin/time -a -o "%s" -f "%%M %%e" "%s" "$@"\n' "$peaks" "$work/file-grp.real" \
  >"$plugins/file-grp"
chmod +x "$plugins/file-grp"
mapfile -t measured < <(sed -n 's/^refusal \([^ ]*\) .*/\1.grp/p' "$results"
  printf '%s\n' sparse-above-limit.grp sparse-picture.grp tiny.grp big.grp)
names=$(printf '"%s" ' "${measured[@]}")
batch "$(scm "(grp-peaks \"$fixtures\" '($names))")" "$work/gimp-peaks.log" 300 || true
# GIMP asks the changed plug-in what it registers first: the lines before the loads.
if [[ -f "$peaks" && $(wc -l <"$peaks") -ge ${#measured[@]} ]]; then
  tail -n "${#measured[@]}" "$peaks" | paste -d' ' <(printf '%s\n' "${measured[@]}") - >"$work/peaks.named"
  awk '{ printf "gimp: the plug-in on %-28s peak %6.1f MiB, %5.2f s\n", $1, $2 / 1024, $3 }' "$work/peaks.named"
  peak() { awk -v f="$1" '$1 == f { print $2 }' "$work/peaks.named"; }
  # A 2 GiB file costs what its verdict or its picture needs, not the file (64 MiB of slack).
  expect "2 GiB behind a head above the limit: refused at a refusal's cost" \
    test "$(peak sparse-above-limit.grp)" -le $(($(peak 20000x20000.grp) + 65536))
  expect "2 GiB behind a small picture: loaded at a small picture's cost" \
    test "$(peak sparse-picture.grp)" -le $(($(peak tiny.grp) + 65536))
else
  cat "$work/gimp-peaks.log"
  fail "the plug-in's peaks were not measured ($(wc -l <"$peaks" 2>/dev/null || echo 0) lines)"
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
