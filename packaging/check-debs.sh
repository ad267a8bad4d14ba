#!/usr/bin/env bash
# Checks the Debian packages in build/dist as Debian would: lintian over every
# one (errors, warnings and info tags fail; overrides only with a comment),
# the fields and documents every package carries, that every install
# component of the deb tree is a package, and the files, dependencies and
# control files of libtesmora1, libtesmora-dev and tesmora.
#   bash packaging/check-debs.sh    (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

check_name="deb check"
source packaging/checks.sh

tree=build/deb
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$tree/CMakeCache.txt")
deb_version=$(dpkg-parsechangelog -l packaging/deb/changelog -S Version)
[[ "$deb_version" == "$version"-* ]] || say "packaging/deb/changelog is at $deb_version, the project at $version"
arch=$(dpkg --print-architecture)
ma=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
maintainer="The Tesmora developers <tesmora@example.org>"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

shopt -s nullglob
debs=(build/dist/*.deb)
shopt -u nullglob
[[ ${#debs[@]} -gt 0 ]] || { echo "deb check: no .deb in build/dist"; exit 1; }

# --- Every install component is a package ----------------------------------
# A front-end that installs under a component no package declares would lose its files silently.
components=$(grep -rhoE --include=cmake_install.cmake 'CMAKE_INSTALL_COMPONENT STREQUAL "[^"]+"' "$tree" |
             sed -E 's/.*STREQUAL "(.*)"$/\1/' | sort -u)
[[ -n "$components" ]] || say "found no install components in $tree"
packages=$(for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Package; done | sort -u)
strays=0
for component in $components; do
  if [[ "$component" == Unspecified ]]; then
    say "the deb tree installs files without COMPONENT; they are in no package"
  elif ! grep -qx "$component" <<<"$packages"; then
    say "install component $component is in no package: declare it with tesmora_deb_package($component ...)"
  else
    continue
  fi
  strays=1
done
[[ $strays -eq 1 ]] || ok "every install component is a package: $(tr '\n' ' ' <<<"$components")"

# --- lintian ---------------------------------------------------------------
# Root gets a notice about root privileges on stderr; the tags come on stdout.
if tags=$(lintian --fail-on error,warning,info --display-info --pedantic --color never "${debs[@]}" 2>"$scratch/lintian.err"); then
  ok "lintian: no error, warning or info tag on ${#debs[@]} packages"
else
  say "lintian found:"$'\n'"$tags"$'\n'"$(grep -v 'running with root privileges' "$scratch/lintian.err" || true)"
fi
pedantic=$(grep '^P: ' <<<"$tags" || true)
[[ -z "$pedantic" ]] || echo "deb check: pedantic tags (shown, not failing):"$'\n'"$pedantic"

# --- What every package carries --------------------------------------------
synopses=""
for deb in "${debs[@]}"; do
  name=$(dpkg-deb -f "$deb" Package)
  root="$scratch/$name"
  dpkg-deb -x "$deb" "$root"
  same "$name Version" "$(dpkg-deb -f "$deb" Version)" "$deb_version"
  same "$name Maintainer" "$(dpkg-deb -f "$deb" Maintainer)" "$maintainer"
  same "$name Source" "$(dpkg-deb -f "$deb" Source)" "tesmora"
  [[ "$(dpkg-deb -f "$deb" Architecture)" =~ ^($arch|all)$ ]] || say "$name Architecture is $(dpkg-deb -f "$deb" Architecture)"
  [[ -n "$(dpkg-deb -f "$deb" Homepage)" ]] || say "$name has no Homepage"
  # sed reads to the end: head leaving early can kill dpkg-deb with SIGPIPE, which pipefail reports.
  synopses+="$(dpkg-deb -f "$deb" Description | sed -n 1p)"$'\n'
  doc="$root/usr/share/doc/$name"
  head -n 1 "$doc/copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    say "$name: copyright is not a machine-readable (DEP-5) file"
  if [[ -f "$doc/changelog.Debian.gz" ]]; then
    zcat "$doc/changelog.Debian.gz" >"$scratch/changelog"
    same "$name changelog.Debian.gz version" "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" "$deb_version"
  else
    say "$name has no changelog.Debian.gz"
  fi
  # Each paragraph of overrides says why before its first override.
  overrides="$root/usr/share/lintian/overrides/$name"
  if [[ -f "$overrides" ]]; then
    bare=$(awk '/^[ \t]*$/ {why = 0; next} /^#/ {why = 1; next} !why {print}' "$overrides")
    [[ -z "$bare" ]] && ok "$name: every lintian override has a comment" || say "$name: lintian overrides without a comment: $bare"
  fi
done
repeated=$(sort <<<"$synopses" | uniq -d)
[[ -z "$repeated" ]] && ok "every package has its own synopsis" || say "packages share the synopsis: $repeated"

# --- libtesmora1, libtesmora-dev, tesmora -----------------------------------
file_list() {  # file_list DEB: the paths of its files and links, one line
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sort | tr '\n' ' '
}
docs() {  # docs PACKAGE: what every package has under /usr/share
  printf './usr/share/doc/%s/%s ' "$1" changelog.Debian.gz "$1" changelog.gz "$1" copyright
  printf './usr/share/lintian/overrides/%s ' "$1"
}
sorted() { tr ' ' '\n' <<<"$*" | grep -v '^$' | sort | tr '\n' ' '; }
control_file() {  # control_file DEB NAME: one file of the control archive, or nothing
  dpkg-deb --ctrl-tarfile "$1" | tar -xO "./$2" 2>/dev/null || true
}
lib="./usr/lib/$ma"

deb=build/dist/libtesmora1_${deb_version}_$arch.deb
if [[ -f "$deb" ]]; then
  same "libtesmora1 files" "$(file_list "$deb")" \
    "$(sorted "$lib/libtesmora.so.1 $lib/libtesmora.so.$version $(docs libtesmora1)")"
  [[ "$(control_file "$deb" triggers)" == *"activate-noawait ldconfig"* ]] && ok "libtesmora1 triggers ldconfig" ||
    say "libtesmora1 has no ldconfig trigger"
  [[ -z "$(control_file "$deb" postinst)$(control_file "$deb" postrm)" ]] && ok "libtesmora1 has no maintainer scripts" ||
    say "libtesmora1 has maintainer scripts; the ldconfig trigger does their work"
  same "libtesmora1 shlibs" "$(control_file "$deb" shlibs)" "libtesmora 1 libtesmora1 (>= $version)"
  same "libtesmora1 symbols file" "$(control_file "$deb" symbols | head -n 1)" "libtesmora.so.1 libtesmora1 #MINVER#"
  grep -q "libc6" <<<"$(dpkg-deb -f "$deb" Depends)" && ok "libtesmora1 Depends: $(dpkg-deb -f "$deb" Depends)" ||
    say "libtesmora1 names no library dependencies"
else
  say "no $deb"
fi

deb=build/dist/libtesmora-dev_${deb_version}_$arch.deb
if [[ -f "$deb" ]]; then
  targets=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -o "tesmora-targets-[a-z]*\.cmake" || true)
  cmake_dir="$lib/cmake/tesmora"
  same "libtesmora-dev files" "$(file_list "$deb")" \
    "$(sorted "./usr/include/tesmora/tesmora.h ./usr/include/tesmora/version.h $lib/libtesmora.a $lib/libtesmora.so
               $lib/pkgconfig/tesmora.pc $cmake_dir/tesmora-config.cmake $cmake_dir/tesmora-config-version.cmake
               $cmake_dir/tesmora-targets.cmake $cmake_dir/$targets $(docs libtesmora-dev)")"
  grep -q " $lib/libtesmora.so -> libtesmora.so.1$" <<<"$(dpkg-deb -c "$deb")" && ok "libtesmora.so links to libtesmora.so.1" ||
    say "libtesmora.so does not link to libtesmora.so.1"
  grep -qF "libtesmora1 (= $deb_version)" <<<"$(dpkg-deb -f "$deb" Depends)" && ok "libtesmora-dev depends on libtesmora1 (= $deb_version)" ||
    say "libtesmora-dev Depends is '$(dpkg-deb -f "$deb" Depends)'"
  pc="$scratch/libtesmora-dev/usr/lib/$ma/pkgconfig/tesmora.pc"
  same "tesmora.pc libdir" "$(pkg-config --variable=libdir "$pc")" "/usr/lib/$ma"
  same "tesmora.pc prefix" "$(sed -n 's/^prefix=//p' "$pc")" "/usr"
  # cmake --install elsewhere writes a tesmora.pc for where it installs.
  cmake --install "$tree" --prefix "$scratch/elsewhere" --component libtesmora-dev >/dev/null
  same "tesmora.pc prefix after cmake --install --prefix" \
    "$(sed -n 's/^prefix=//p' "$scratch/elsewhere/lib/$ma/pkgconfig/tesmora.pc")" "$scratch/elsewhere"
else
  say "no $deb"
fi

deb=build/dist/tesmora_${deb_version}_$arch.deb
if [[ -f "$deb" ]]; then
  want="./usr/bin/tesmora ./usr/share/locale/ja/LC_MESSAGES/tesmora.mo ./usr/share/man/man1/tesmora.1.gz $(docs tesmora)"
  grep -q '"wasm"' <<<"$(cmake --list-presets 2>/dev/null)" && want+=" ./usr/share/tesmora/tesmora.html"
  same "tesmora files" "$(file_list "$deb")" "$(sorted "$want")"
  grep -q -- '-rwxr-xr-x root/root .* ./usr/bin/tesmora$' <<<"$(dpkg-deb -c "$deb")" || say "usr/bin/tesmora is not an executable owned by root"
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -q "libc6" <<<"$depends" && ok "tesmora Depends: $depends" || say "tesmora names no library dependencies"
  # Linked with the shared library, the tool must say which libtesmora1 it needs.
  if grep -q 'NEEDED.*\[libtesmora\.so\.1\]' <<<"$(readelf -d "$scratch/tesmora/usr/bin/tesmora")"; then
    grep -q "libtesmora1 (>= " <<<"$depends" && ok "tesmora depends on libtesmora1" || say "tesmora links libtesmora.so.1 but does not depend on libtesmora1"
  fi
  man_page="$scratch/tesmora/usr/share/man/man1/tesmora.1.gz"
  heading=$(zcat "$man_page" | sed -n 1p)
  grep -qF "\"tesmora $version\"" <<<"$heading" && ok "man page shows $version" || say "man page heading is: $heading"
  warnings=$(zcat "$man_page" | groff -man -Tutf8 -ww -z 2>&1 || true)
  [[ -z "$warnings" ]] && ok "man page renders cleanly" || say "man page warnings: $warnings"
else
  say "no $deb"
fi

if [[ $fail -ne 0 ]]; then
  echo "deb check: FAILED"
  exit 1
fi
echo "deb check: all passed"
