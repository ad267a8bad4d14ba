#!/usr/bin/env bash
# Checks the Debian packages in build/debs (made by scripts/build-debs.sh) as
# Debian would, without installing anything: lintian over the .changes
# (errors, warnings and info tags fail; overrides only with a comment), every
# package debian/control declares built, every program and plug-in linked
# with libtesmora.so.1 and depending on libtesmora1, Debian's hardening in
# every ELF file, and the files and control files of libtesmora1,
# libtesmora-dev and tesmora.
#   bash packaging/check-debs.sh
set -euo pipefail
cd "$(dirname "$0")/.."

check_name="deb check"
source packaging/checks.sh

version=$(sed -n 's/^project(tesmora VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb_version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
ma=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

shopt -s nullglob
changes=(build/debs/*.changes)
debs=()
for deb in build/debs/*.deb; do
  [[ "$deb" == *-dbgsym_* ]] || debs+=("$deb")
done
shopt -u nullglob
[[ ${#changes[@]} -eq 1 && ${#debs[@]} -gt 0 ]] || { echo "deb check: no .changes and .debs in build/debs"; exit 1; }

# --- Every declared package is built ----------------------------------------
# (but for those the build profiles scripts/build-debs.sh chose leave out)
profiles=$(cat build/debs/profiles 2>/dev/null || true)
declared=$(DEB_BUILD_PROFILES="$profiles" dh_listpackages | sort | tr '\n' ' ')
built=$(for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Package; done | sort | tr '\n' ' ')
same "packages built" "$built" "$declared"

# --- lintian -----------------------------------------------------------------
# Root gets a notice about root privileges on stderr; the tags come on stdout.
if tags=$(lintian --fail-on error,warning,info --display-info --pedantic --color never "${changes[0]}" 2>"$scratch/lintian.err"); then
  ok "lintian: no error, warning or info tag on ${changes[0]} (${#debs[@]} packages and their debug symbols)"
else
  say "lintian found:"$'\n'"$tags"$'\n'"$(grep -v 'running with root privileges' "$scratch/lintian.err" || true)"
fi
pedantic=$(grep '^P: ' <<<"$tags" || true)
[[ -z "$pedantic" ]] || echo "deb check: pedantic tags (shown, not failing):"$'\n'"$pedantic"

# Each paragraph of overrides says why before its first override.
for overrides in debian/*lintian-overrides*; do
  bare=$(awk '/^[ \t]*$/ {why = 0; next} /^#/ {why = 1; next} !why {print}' "$overrides")
  [[ -z "$bare" ]] && ok "$overrides: every override has a comment" || say "$overrides: overrides without a comment: $bare"
done

# --- Every program and plug-in uses libtesmora1, hardened ---------------------
for deb in "${debs[@]}"; do
  name=$(dpkg-deb -f "$deb" Package)
  root="$scratch/$name"
  dpkg-deb -x "$deb" "$root"
  while IFS= read -r -d '' file; do
    [[ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" == 7f454c46 ]] || continue
    inside=${file#"$root"}
    dynamic=$(readelf -dW "$file")
    headers=$(readelf -lW "$file")
    if [[ "$name" != libtesmora1 ]]; then
      if grep -q 'NEEDED.*\[libtesmora\.so\.1\]' <<<"$dynamic"; then
        ok "$inside links libtesmora.so.1"
      else
        say "$inside does not link libtesmora.so.1 (a copy of the library inside?)"
      fi
      grep -q "libtesmora1 (>= " <<<"$(dpkg-deb -f "$deb" Depends)" || say "$name does not depend on libtesmora1"
    fi
    grep -q GNU_RELRO <<<"$headers" && grep -qE 'BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" ||
      say "$inside is not linked with -z relro -z now"
    grep -q 'RPATH\|RUNPATH' <<<"$dynamic" && say "$inside carries an rpath: $(grep 'RPATH\|RUNPATH' <<<"$dynamic")"
  done < <(find "$root" -type f -print0)
done

# --- libtesmora1, libtesmora-dev, tesmora -----------------------------------
file_list() {  # file_list DEB: the paths of its files and links, one line
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sort | tr '\n' ' '
}
docs() {  # docs PACKAGE: what every package has under /usr/share, and its lintian overrides if any
  printf './usr/share/doc/%s/%s ' "$1" changelog.Debian.gz "$1" changelog.gz "$1" copyright
  [[ ! -f "debian/$1.lintian-overrides" ]] || printf './usr/share/lintian/overrides/%s ' "$1"
}
sorted() { tr ' ' '\n' <<<"$*" | grep -v '^$' | sort | tr '\n' ' '; }
control_file() {  # control_file DEB NAME: one file of the control archive, or nothing
  dpkg-deb --ctrl-tarfile "$1" | tar -xO "./$2" 2>/dev/null || true
}
lib="./usr/lib/$ma"

deb=build/debs/libtesmora1_${deb_version}_$arch.deb
if [[ -f "$deb" ]]; then
  same "libtesmora1 files" "$(file_list "$deb")" \
    "$(sorted "$lib/libtesmora.so.1 $lib/libtesmora.so.$version $(docs libtesmora1)")"
  [[ "$(control_file "$deb" triggers)" == *"activate-noawait ldconfig"* ]] && ok "libtesmora1 triggers ldconfig" ||
    say "libtesmora1 has no ldconfig trigger"
  same "libtesmora1 shlibs" "$(control_file "$deb" shlibs)" "libtesmora 1 libtesmora1 (>= $version)"
  same "libtesmora1 symbols file" "$(control_file "$deb" symbols | sed -n 1p)" "libtesmora.so.1 libtesmora1 #MINVER#"
else
  say "no $deb"
fi

deb=build/debs/libtesmora-dev_${deb_version}_$arch.deb
if [[ -f "$deb" ]]; then
  targets=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -o "tesmora-targets-[a-z]*\.cmake" || true)
  cmake_dir="$lib/cmake/tesmora"
  same "libtesmora-dev files" "$(file_list "$deb")" \
    "$(sorted "./usr/include/tesmora/tesmora.h ./usr/include/tesmora/version.h $lib/libtesmora.a $lib/libtesmora.so
               $lib/pkgconfig/tesmora.pc $cmake_dir/tesmora-config.cmake $cmake_dir/tesmora-config-version.cmake
               $cmake_dir/tesmora-targets.cmake $cmake_dir/$targets $(docs libtesmora-dev)")"
  grep -q " $lib/libtesmora.so -> libtesmora.so.1$" <<<"$(dpkg-deb -c "$deb")" && ok "libtesmora.so links to libtesmora.so.1" ||
    say "libtesmora.so does not link to libtesmora.so.1"
  pc="$scratch/libtesmora-dev/usr/lib/$ma/pkgconfig/tesmora.pc"
  same "tesmora.pc libdir" "$(pkg-config --variable=libdir "$pc")" "/usr/lib/$ma"
  same "tesmora.pc prefix" "$(sed -n 's/^prefix=//p' "$pc")" "/usr"
else
  say "no $deb"
fi

deb=build/debs/tesmora_${deb_version}_$arch.deb
if [[ -f "$deb" ]]; then
  want="./usr/bin/tesmora ./usr/share/locale/ja/LC_MESSAGES/tesmora.mo ./usr/share/man/ja/man1/tesmora.1.gz ./usr/share/man/man1/tesmora.1.gz ./usr/share/tesmora/tesmora.html $(docs tesmora)"
  same "tesmora files" "$(file_list "$deb")" "$(sorted "$want")"
  man_page="$scratch/tesmora/usr/share/man/man1/tesmora.1.gz"
  heading=$(zcat "$man_page" | sed -n 1p)
  grep -qF "\"tesmora $version\"" <<<"$heading" && ok "man page shows $version" || say "man page heading is: $heading"
  warnings=$(zcat "$man_page" | groff -man -Tutf8 -ww -z 2>&1 || true)
  [[ -z "$warnings" ]] && ok "man page renders cleanly" || say "man page warnings: $warnings"
  man_ja="$scratch/tesmora/usr/share/man/ja/man1/tesmora.1.gz"
  grep -qF "\"tesmora $version\"" <<<"$(zcat "$man_ja" | sed -n 2p)" && ok "Japanese man page shows $version" ||
    say "Japanese man page heading is: $(zcat "$man_ja" | sed -n 2p)"
  # Japanese has no spaces to break lines at: groff 1.22 warns of every long line, so not of those.
  warnings=$(zcat "$man_ja" | groff -man -Kutf8 -Tutf8 -ww -Wbreak -z 2>&1 || true)
  [[ -z "$warnings" ]] && ok "Japanese man page renders cleanly" || say "Japanese man page warnings: $warnings"
else
  say "no $deb"
fi

if [[ $fail -ne 0 ]]; then
  echo "deb check: FAILED"
  exit 1
fi
echo "deb check: all passed"
