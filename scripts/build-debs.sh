#!/usr/bin/env bash
# Builds the Debian packages from debian/ the Debian way, inside build/:
# the tree's files are copied to build/debsrc/tesmora-X.Y.Z/ (dpkg-buildpackage
# writes its results into the folder above the source, which must not be the
# one above the repository), then `dpkg-buildpackage -us -uc -b` builds every
# binary package with Debian's flags (dpkg-buildflags, via debhelper). The
# .debs, the .changes and the .buildinfo are then in build/debs/.
#   bash scripts/build-debs.sh
# A second call with the same sources reuses the packages (stages 70 and 80
# share them); TESMORA_DEB_JOBS sets the build's parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(tesmora VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb_version=$(dpkg-parsechangelog -S Version)
if [[ "$deb_version" != "$version"-* ]]; then
  echo "build-debs: debian/changelog is at $deb_version, the project at $version: add an entry for $version-1 (dch -v $version-1)" >&2
  exit 1
fi

mkdir -p build
exec 8>build/.debs.lock
flock 8

# The sources: what git tracks or would track, as they are in the work tree.
list_sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
      [[ -e "$f" || -L "$f" ]] && printf '%s\0' "$f"
    done
  else
    find . -path ./build -prune -o \( -type f -o -type l \) -print0
  fi
}
# A door this machine cannot build (cmake/doors.cmake, which says so in one line)
# leaves its package out through debian/control's build profile. Where every door
# is required (CI) the configure fails instead, and so does the build.
profiles=()
probe=build/debs-doors
cmake -S . -B "$probe" -DTESMORA_PLUGIN=OFF -DTESMORA_TOOLS=OFF -DTESMORA_TESTS=OFF -DTESMORA_BENCH=OFF \
  -DTESMORA_GIMP=ON -DTESMORA_DESKTOP=ON >/dev/null 2>&1 || true
if grep -qx TESMORA_GIMP "$probe/doors-left-out.txt" 2>/dev/null; then
  echo "build-debs: without gimp-plugin-grp (build profile pkg.tesmora.nogimp): this machine cannot build the GIMP plug-in"
  profiles+=(pkg.tesmora.nogimp)
fi
if grep -qx TESMORA_GLYCIN "$probe/doors-left-out.txt" 2>/dev/null; then
  echo "build-debs: without glycin-loader-grp (build profile pkg.tesmora.noglycin): no glycin-utils crate here (Debian 13 on)"
  profiles+=(pkg.tesmora.noglycin)
fi
export DEB_BUILD_PROFILES="${profiles[*]}"
stamp=$( (list_sources | LC_ALL=C sort -z | xargs -0 sha256sum; echo "profiles: ${profiles[*]}") | sha256sum | cut -d' ' -f1)
out=build/debs
if [[ -f "$out/stamp" && "$(cat "$out/stamp")" == "$stamp" ]] && compgen -G "$out/*.changes" >/dev/null; then
  echo "build-debs: the packages in $out are from these sources"
  exit 0
fi

work=build/debsrc
src="$work/tesmora-$version"
rm -rf "$work" "$out"
mkdir -p "$src" "$out"
list_sources | tar -c --null -T - -f - | tar -x -C "$src" -f -
echo "build-debs: dpkg-buildpackage -us -uc -b in $src"
log="$work/build.log"
if ! (cd "$src" && dpkg-buildpackage -us -uc -b -j"${TESMORA_DEB_JOBS:-$(nproc)}") >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "build-debs: dpkg-buildpackage failed (the whole log: $log)"
  exit 1
fi
grep -E '^dpkg-(buildpackage|genchanges): info' "$log" || true
changes=("$work"/tesmora_"$deb_version"_*.changes)
# The files the .changes names, and the .changes itself.
for f in $(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* [^ ]* [^ ]* //p' "${changes[0]}") "${changes[0]##*/}"; do
  cp "$work/$f" "$out/"
done
echo "$stamp" >"$out/stamp"
echo "${profiles[*]}" >"$out/profiles"
ls -l "$out"
