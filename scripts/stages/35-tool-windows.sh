#!/usr/bin/env bash
# tesmora.exe under Wine, as a Japanese and a Western user run it: file and
# folder names in Japanese, with accents and emoji, on the command line, in
# folders walked and in JSON; text to a pipe in the console's code page;
# messages in Japanese for a Japanese display language; pictures that come
# back identical to the Linux tool's, a 16-colour 24-bit BMP packed exactly and
# one of 4096 colours refused with its count; the hostile table refused; PNGs
# the size of the Linux tool's; standard input and output untouched; and
# Ctrl-C leaving nothing behind.
# lane: wine
# packages: build tool tests tool-tests bench-build desktop-build gimp-build python-build windows tool-windows
set -euo pipefail
cd "$(dirname "$0")/../.."
exec </dev/null
root="$PWD"

# The glibc locales Wine takes its code page from (ja_JP: 932, de_DE: 1252).
for loc in ja_JP de_DE; do
  locale -a | grep -qix "$loc.utf8" || localedef -i "$loc" -f UTF-8 "$loc.UTF-8"
done

bash scripts/build-tree.sh native tesmora_cli tesmora_make_sample tesmora_make_hostile
bash scripts/build-tree.sh win32 tesmora_cli
exe="$root/build/win32/bin/tesmora.exe"
native="$root/build/native/bin/tesmora"
# A user copies one file: only system DLLs may be imported (zlib is linked in).
imports=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
for dll in $imports; do
  case "$dll" in kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|shell32.dll|ws2_32.dll) ;;
    *) echo "tesmora.exe imports $dll" >&2; exit 1 ;; esac
done

source scripts/wine-env.sh "$root/build/win32" win32
work="$(mktemp -d)"
trap 'cd /; rm -rf "$work"; wine_stop' EXIT
cd "$work"
fail() { echo "tesmora.exe: $*" >&2; exit 1; }

version=$(wine "$exe" --version | tr -d '\r')
[[ "$version" == "$("$native" --version)" ]] || fail "says '$version'"

# The pictures: the sample, and a larger one of our own drawing.
"$root/build/native/bin/tesmora_make_sample" drawn.bmp
"$native" pack drawn.bmp -o drawn.grp -q
names=("日本語の絵.grp" "フォルダ/café déjà.grp" "emoji 🎨.grp" "Ünïcödé/ñandú ß.grp")
for loc in ja_JP.UTF-8 de_DE.UTF-8; do
  echo "--- $loc"
  # The code page from the locale, the messages in English for the checks below.
  unset LC_ALL
  export LANG="$loc" LC_CTYPE="$loc" LC_MESSAGES=C
  cp=$([[ $loc == ja_JP* ]] && echo CP932 || echo CP1252)
  rm -rf in out back a b clash
  mkdir -p in/フォルダ in/Ünïcödé
  for n in "${names[@]}"; do cp "$root/examples/sample.grp" "in/$n"; done
  cp drawn.grp "in/大きい.grp"

  # Names given on the command line come back exactly in JSON (UTF-8).
  (cd in && wine "$exe" info --json "${names[@]}") > args.json
  python3 - args.json "${names[@]}" <<'PY'
import json, sys
found = {o["file"].replace("\\", "/") for o in json.load(open(sys.argv[1]))}
for n in sys.argv[2:]:
    assert n in found, (n, found)
PY
  # Text to a pipe is in the console's code page, as `type` and `findstr` read
  # it: every name the code page can hold shows, the others as "?".
  (cd in && wine "$exe" info "${names[@]}") > info.raw
  iconv -f "$cp" -t UTF-8 info.raw | tr '\\' / > info.txt
  for n in "${names[@]}"; do
    if printf '%s' "$n" | iconv -f UTF-8 -t "$cp" >/dev/null 2>&1; then
      grep -qF "$n: 317 x 203, 8 bits per pixel" info.txt || { cat info.txt; fail "info lost the name $n"; }
    fi
  done
  # Names found by walking a folder, in JSON.
  wine "$exe" info --json in > info.json
  python3 - info.json "${names[@]}" <<'PY'
import json, sys
found = {o["file"].replace("\\", "/") for o in json.load(open(sys.argv[1]))}
for n in sys.argv[2:]:
    assert "in/" + n in found, (n, found)
PY
  # Folders walked and made with their names; every picture comes back as the
  # native tool packs it again.
  wine "$exe" convert in -o "out/出力/" -q
  wine "$exe" convert in -o "back/" --format bmp -q
  for n in "${names[@]}" "大きい.grp"; do
    png="out/出力/${n%.grp}.png"
    bmp="back/${n%.grp}.bmp"
    [[ -f "$png" && -f "$bmp" ]] || fail "no output for $n"
    "$native" pack "$png" -o from-png.grp -q -f
    cmp -s from-png.grp "in/$n" || fail "the PNG of $n does not pack back to it"
    wine "$exe" pack "$bmp" -o "in/再び.grp" -q -f
    cmp -s "in/再び.grp" "in/$n" || fail "tesmora.exe packing the BMP of $n does not give it back"
  done
  # Windows ignores case: another case is the same file, and names that differ
  # only in case clash; either is refused before anything is written.
  status=0
  (cd in && wine "$exe" convert 大きい.grp -o 大きい.GRP --force -q) 2> self.txt || status=$?
  [[ $status -eq 1 ]] && grep -q "would replace the input itself" self.txt || { cat self.txt; fail "wrote over its input"; }
  cmp -s drawn.grp "in/大きい.grp" || fail "its input changed"
  mkdir -p a b
  cp drawn.grp a/Ä.grp
  cp drawn.grp b/ä.grp
  status=0
  wine "$exe" convert a/Ä.grp b/ä.grp -o clash/ -q 2> clash.txt || status=$?
  [[ $status -eq 1 ]] && grep -q "would both be written to" clash.txt || { cat clash.txt; fail "no clash for Ä and ä"; }
  [[ ! -e clash ]] || fail "wrote something despite the clash"
  # Standard input and output pass bytes untouched (no CR/LF translation).
  wine "$exe" convert - -o - -q < "in/大きい.grp" > piped.png
  cmp -s piped.png "out/出力/大きい.png" || fail "convert - -o - changed the bytes"
done

# A Japanese user: messages in Japanese from the catalogue built in, chosen by
# the UI language, in the console's code page (932) when written to a file.
status=0
LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 wine "$exe" convert missing.grp -o x.png 2> ja.raw || status=$?
[[ $status -eq 1 ]] || fail "a missing file exited $status"
iconv -f CP932 -t UTF-8 ja.raw > ja.txt || fail "its Japanese is not in code page 932"
grep -q "missing.grp: 開けません" ja.txt && grep -q "変換 0、警告 0、スキップ 0、失敗 1" ja.txt || { cat ja.txt; fail "no Japanese"; }
# Packing: a 16-colour 24-bit BMP as Paint saves it comes back exactly, and a
# picture that needs a quantiser is refused with its count.
python3 - <<'PY'
import struct
def bmp(name, w, h, colour):
    stride = (w * 3 + 3) & ~3
    rows = b"".join(b"".join(bytes(colour(x, y)) for x in range(w)).ljust(stride, b"\0") for y in range(h - 1, -1, -1))
    head = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 0, 0, 0, 0)
    open(name, "wb").write(head + rows)
bmp("paint16.bmp", 50, 30, lambda x, y: ((x // 7) * 30 % 256, (y // 8) * 60 % 256, ((x // 7 + y // 8) % 4) * 80))
bmp("many.bmp", 64, 64, lambda x, y: (x * 4, y * 4, (x * y) % 256))
PY
wine "$exe" pack paint16.bmp -o paint16.grp -q || fail "a 16-colour 24-bit BMP is not packed"
"$native" convert paint16.grp -o paint16-back.bmp -q
"$native" pack paint16.bmp -o paint16-native.grp -q
cmp -s paint16.grp paint16-native.grp || fail "its GRP of a 16-colour BMP differs from the Linux tool's"
status=0
wine "$exe" pack many.bmp -o many.grp 2> many.txt || status=$?
[[ $status -eq 1 ]] && grep -q "too many colours: the picture has 4096" many.txt || { cat many.txt; fail "a 4096-colour BMP was not refused with its count"; }
# The hostile table: every file refused from its header, at once.
mkdir -p hostile
"$root/build/native/bin/tesmora_make_hostile" hostile >/dev/null
for f in hostile/*.grp; do
  status=0
  wine "$exe" convert "$f" -o hostile-out/ -q 2> hostile.txt || status=$?
  [[ $status -eq 1 ]] || fail "$f: exit $status"
done
for f in hostile/*.bmp hostile/*.png; do
  status=0
  wine "$exe" pack "$f" -o hostile-out/ -q 2> hostile.txt || status=$?
  [[ $status -eq 1 ]] && grep -Eq "too large|cut short" hostile.txt || { cat hostile.txt; fail "$f was not refused"; }
done
# Eight bombs in one run: refused together, none left behind.
mkdir -p eight
for k in 1 2 3 4 5 6 7 8; do cp hostile/rle8-13377x13377.bmp "eight/$k.bmp"; done
status=0
wine "$exe" pack eight -o eight-out/ -j 8 -q 2> eight.txt || status=$?
[[ $status -eq 1 ]] && [[ -z "$(find eight-out -type f 2>/dev/null)" ]] || { cat eight.txt; fail "pack -j 8 of eight bombs"; }

# PNGs within a few percent of the Linux tool's (zlib, not stored blocks), on
# the sample and on a photo-like picture: smooth shading with noise.
python3 - <<'PY'
import math, random, struct
random.seed(3)
w, h = 800, 600
table = b"".join(bytes((k, (k * 3) // 4 + 32, 255 - k // 2, 0)) for k in range(256))
rows = []
for y in range(h - 1, -1, -1):
    rows.append(bytes(max(0, min(255, int(128 + 60 * math.sin(x * 0.021 + y * 0.013)
                                          + 50 * math.cos(y * 0.034 - x * 0.008)) + random.randrange(-4, 5)))
                      for x in range(w)))
head = b"BM" + struct.pack("<IHHI", 14 + 40 + 1024 + w * h, 0, 0, 14 + 40 + 1024)
head += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, w * h, 0, 0, 256, 0)
open("photo.bmp", "wb").write(head + table + b"".join(rows))
PY
"$native" pack photo.bmp -o photo.grp -q
for picture in drawn photo; do
  "$native" convert "$picture.grp" -o "$picture-native.png" -q
  wine "$exe" convert "$picture.grp" -o "$picture-windows.png" -q
  n=$(stat -c %s "$picture-native.png") w=$(stat -c %s "$picture-windows.png")
  echo "PNG of $picture: tesmora.exe $w bytes, Linux tool $n bytes, ratio $(python3 -c "print(round($w / $n, 3))")"
  (( w * 100 <= n * 105 )) || fail "its PNG of $picture is over 5% larger"
done

# Ctrl-C (SIGINT, which Wine hands to the console handler) after 1, 8 and 20
# files: exit 130, nothing half written, no temporary file left.
"$native" pack drawn.bmp -o one.grp -q -f
rm -rf big
mkdir big
python3 - <<'PY'
import random, struct
random.seed(7)
w, h = 1200, 900
table = bytes(random.randrange(256) for _ in range(1024))
pixels = bytes(random.randrange(256) for _ in range(w * h))
head = b"BM" + struct.pack("<IHHI", 14 + 40 + 1024 + w * h, 0, 0, 14 + 40 + 1024)
head += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, w * h, 0, 0, 256, 0)
open("noise.bmp", "wb").write(head + table + pixels)
PY
"$native" pack noise.bmp -o noise.grp -q -f
"$native" convert noise.grp -o whole.bmp -q -f
for k in $(seq 1 60); do cp noise.grp "big/絵$k.grp"; done
for after in 1 8 20; do
  rm -rf stop held
  # Held once $after files are done (the tool's test hook, tools/test_hold.h), so the signal lands there.
  TESMORA_TEST_HOLD="file-done:$after:held" wine "$exe" convert big -o stop/ --format bmp -j 2 2> stop.txt &
  pid=$!
  deadline=$((SECONDS + 120))
  until [[ -e held ]] || ! kill -0 "$pid" 2>/dev/null || (( SECONDS >= deadline )); do sleep 0.05; done
  [[ -e held ]] || { cat stop.txt; fail "it did not hold after $after files within 120 s"; }
  kill -INT "$pid"
  status=0
  wait "$pid" || status=$?
  rm -f held
  [[ $status -eq 130 ]] || { cat stop.txt; fail "interrupted after $after files it exited $status"; }
  grep -q "^interrupted: converted .* of 60 files done)" stop.txt || { cat stop.txt; fail "no word of how far it got"; }
  left=$(find stop -name '*.tmp-*' | wc -l)
  [[ $left -eq 0 ]] || fail "interrupted after $after files it left $left temporary files"
  for f in stop/*.bmp; do cmp -s "$f" whole.bmp || fail "$f is not whole"; done
  echo "interrupted after $after files: $(tail -1 stop.txt | tr -d '\r')"
done
echo "tesmora.exe: Unicode names in two locales, identical pictures, compressed PNGs, clean interrupts"
