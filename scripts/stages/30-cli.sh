#!/usr/bin/env bash
# The tesmora tool: its native tests, the README's main command on the bundled
# sample, and tesmora.exe under Wine on the same sample.
# lane: wine
set -euo pipefail
cd "$(dirname "$0")/../.."
# Nothing here reads a terminal; CI may have no standard input at all.
exec </dev/null
# The tool's own tests run with the native suite (stage 10).
bash scripts/build-tree.sh native
bash scripts/run-sample.sh
# The compressor benchmark once, as a smoke test (not timed).
build/native/bench/compress/tesmora_bench_compress --benchmark_filter='LzssCompress/.*/640x480' \
  --benchmark_min_time=0.01

bash scripts/build-tree.sh win32 tesmora_cli
exe="$PWD/build/win32/bin/tesmora.exe"
# A user copies one file: only system DLLs may be imported.
imports=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
for dll in $imports; do
  case "$dll" in kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|shell32.dll|ws2_32.dll) ;;
    *) echo "tesmora.exe imports $dll" >&2; exit 1 ;; esac
done

source scripts/wine-env.sh "$PWD/build/win32" win32
native="$PWD/build/native/bin/tesmora"
work="$(mktemp -d)"
trap 'cd /; rm -rf "$work"; wineserver -k || true' EXIT
cp examples/sample.grp "$work/"
cd "$work"
version=$(wine "$exe" --version | tr -d '\r')
[[ "$version" == "$("$native" --version)" ]] || { echo "tesmora.exe says '$version'" >&2; exit 1; }
wine "$exe" info sample.grp
wine "$exe" convert sample.grp -o win.png
wine "$exe" convert sample.grp -o win.bmp
# The pictures tesmora.exe wrote hold the sample's indices and palette: packed
# again (natively, libpng reading its PNG) they give the sample byte for byte,
# and so does tesmora.exe packing its own BMP and PNG.
"$native" pack win.png -o from-png.grp
"$native" pack win.bmp -o from-bmp.grp
wine "$exe" pack win.bmp -o from-exe.grp
wine "$exe" pack win.png -o from-exe-png.grp
cmp sample.grp from-png.grp
cmp sample.grp from-bmp.grp
cmp sample.grp from-exe.grp
cmp sample.grp from-exe-png.grp
echo "tesmora.exe: sample converted and packed back identically under Wine"
