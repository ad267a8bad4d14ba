#!/usr/bin/env bash
# The downloads: makes them with scripts/package.sh, then checks what a user
# gets: the ZIP's file list, the modules in it (exports, imports, version
# resource, the Wine host suite run on the very files shipped), one version
# everywhere; the Debian packages, built by dpkg-buildpackage from debian/, as
# Debian checks them (packaging/check-debs.sh: lintian on the .changes, links,
# hardening, files), as a packager uses them (packaging/check-consumer.sh, in
# a throwaway root: installed with dpkg, a program built and run against them,
# purged) and as Debian's CI tests them (packaging/check-autopkgtest.sh:
# autopkgtest runs debian/tests/ on another throwaway root). Nothing is
# installed on this machine.
# packages: build tool tests tool-tests bench-build desktop-build gimp-build python-build windows tool-windows installer web desktop gimp python package debian
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/package.sh

check_name="package check"
source packaging/checks.sh

version=$(sed -n 's/^project(tesmora VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "package check: no project version in CMakeLists.txt"; exit 1; }
echo "package check: project version $version"
has_target() {  # has_target BUILD_DIR TARGET (whole list first: grep -q would cut ninja's pipe)
  local targets
  targets=$(ninja -C "$1" -t targets all 2>/dev/null || true)
  grep -q "^$2: phony" <<<"$targets"
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# --- Windows ZIP -----------------------------------------------------------
top="tesmora-$version-windows"
zip="build/dist/$top.zip"
want=(INSTALL.txt LICENSE.txt tesmora.spi)
has_target build/win32 tesmora_cli && want+=(tesmora.exe)
presets=$(cmake --list-presets 2>/dev/null)
grep -q '"win64"' <<<"$presets" && want+=(tesmora.sph)
grep -q '"wasm"' <<<"$presets" && want+=(tesmora.html)
if [[ -f "$zip" ]]; then
  got=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
  expected=$(printf "$top/%s\n" "${want[@]}" | sort)
  same "ZIP file list" "$(tr '\n' ' ' <<<"$got")" "$(tr '\n' ' ' <<<"$expected")"
  unzip -q "$zip" -d "$scratch/zip"
  win="$scratch/zip/$top"
  grep -q "$version" "$win/INSTALL.txt" && ok "INSTALL.txt names $version" || say "INSTALL.txt does not name $version"
  grep -q "^Copyright (c) 2026 The Tesmora developers" "$win/LICENSE.txt" && ok "LICENSE.txt" || say "LICENSE.txt lacks the copyright line"
else
  say "no $zip"
fi

check_module() {  # check_module FILE i386|x86-64
  local file="$1" name
  name=$(basename "$file")
  [[ -f "$file" ]] || return 0
  bash tests/check_dll.sh "$file" "$2" || say "$name fails the DLL check"
  local title
  title=$(grep -ao -m1 "Tesmora GRP image plug-in [0-9][0-9.]*[0-9]" "$file" || true)
  same "$name title line version" "${title##* }" "$version"
}

check_resource() {  # check_resource FILE
  local file="$1" name res
  name=$(basename "$file")
  [[ -f "$file" ]] || return 0
  if ! res=$(bash scripts/version-resource.sh "$file"); then
    say "$name has no readable version resource"
    return 0
  fi
  same "$name fixed file version" "$(sed -n 's/^fixed-file-version //p' <<<"$res")" "$version.0"
  same "$name fixed product version" "$(sed -n 's/^fixed-product-version //p' <<<"$res")" "$version.0"
  same "$name FileVersion" "$(sed -n 's/^FileVersion //p' <<<"$res")" "$version"
  same "$name ProductVersion" "$(sed -n 's/^ProductVersion //p' <<<"$res")" "$version"
  same "$name OriginalFilename" "$(sed -n 's/^OriginalFilename //p' <<<"$res")" "$name"
  grep -q "^LegalCopyright Copyright (c) 2026 The Tesmora developers" <<<"$res" || say "$name lacks the copyright"
  grep -q "^FileDescription ." <<<"$res" || say "$name lacks a description"
}

run_host() {  # run_host MODULE BUILD_DIR win32|win64: the tree's Wine host suite on the shipped file
  local module="$1" host="$2/tests/wine_host/wine_host.exe" out last
  [[ -f "$module" ]] || return 0
  [[ -f "$host" ]] || { echo "package check: no $host to load $(basename "$module") with"; return 0; }
  source scripts/wine-env.sh "$PWD/$2" "$3"
  mkdir -p "$scratch/host-$3"
  out=$(wine "$host" "$module" "$scratch/host-$3" 2>&1 | tr -d '\r' || true)
  last=$(tail -n 1 <<<"$out")
  if [[ "$last" =~ ^[0-9]+\ passed,\ 0\ failed$ ]]; then
    ok "Wine host on the shipped $(basename "$module"): $last"
  else
    say "Wine host on the shipped $(basename "$module"): $out"
  fi
  wine_stop
}

if [[ -d "${win:-}" ]]; then
  check_module "$win/tesmora.spi" i386
  check_module "$win/tesmora.sph" x86-64
  run_host "$win/tesmora.spi" build/win32 win32
  run_host "$win/tesmora.sph" build/win64 win64
  for f in "$win"/tesmora.spi "$win"/tesmora.sph "$win"/tesmora.exe; do check_resource "$f"; done
  if [[ -f "$win/tesmora.exe" ]]; then
    source scripts/wine-env.sh "$PWD/build/win32" win32
    same "tesmora.exe --version" "$(wine "$win/tesmora.exe" --version 2>/dev/null | tr -d '\r')" "tesmora $version"
    wine_stop
  fi
fi

# --- Debian packages -------------------------------------------------------
bash packaging/check-debs.sh || fail=1
for check in check-consumer check-autopkgtest; do
  status=0
  bash scripts/throwaway-root.sh bash "packaging/$check.sh" || status=$?
  case $status in
    0) ;;
    77) echo "package check: SKIPPED packaging/$check.sh: no throwaway root here (above)" ;;
    *) fail=1 ;;
  esac
done

if [[ $fail -ne 0 ]]; then
  echo "package check: FAILED"
  exit 1
fi
echo "package check: all passed"
