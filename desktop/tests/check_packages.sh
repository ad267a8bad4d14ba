#!/usr/bin/env bash
# The desktop Debian packages of build tree BUILD (checked with the test
# programs of TESTS, a tree with tests), made under WORK, installed
# on this machine and removed again: installing rewrites the loaders cache
# and the MIME database through the system's own triggers, the installed
# loaders read every fixture as the temporary prefix did, and purging leaves
# every file the way it was. Needs root; touches only our own packages.
#   desktop/tests/check_packages.sh BUILD TESTS WORK
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$1" test_tree="$2" work="$3"
source desktop/tests/prefix.sh
if [[ $(id -u) -ne 0 ]]; then
  echo "packages: SKIPPED installing the packages: needs root"
  exit 0
fi

passed=0 failed=0
ok() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }

# One dpkg at a time with scripts/setup.sh in other checkouts.
exec 9>/tmp/tesmora-setup.lock
flock 9

for package in "${desktop_components[@]}"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
    echo "packages: $package is already installed here; remove it first (dpkg --purge $package)"
    exit 1
  fi
done

rm -rf "$work/debs"
mkdir -p "$work"
# Every package of the tree is made (the packaging checks them as a set); only ours are installed.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/debs" \
  >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
debs=()
for package in "${desktop_components[@]}"; do
  debs+=("$(ls "$work/debs/${package}"_*.deb)")
done

mkdir -p "$work/fixtures"
"$test_tree/desktop/tests/tesmora_desktop_fixtures" "$work/fixtures"

cache=$(pkg-config --variable=gdk_pixbuf_cache_file gdk-pixbuf-2.0)
module_dir=$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)
# Every folder the packages put files in, and the folders their triggers write.
folders=$(for deb in "${debs[@]}"; do dpkg-deb -c "$deb"; done |
          awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}' | xargs -n1 dirname | LC_ALL=C sort -u)
snapshot() {
  {
    find /usr/share/mime \( -type f -o -type l \)
    # Folders that do not exist yet are part of the picture too.
    find "$(dirname "$cache")" $folders -maxdepth 1 \( -type f -o -type l \) 2>/dev/null || true
  } | LC_ALL=C sort -u | while read -r f; do echo "$(md5sum <"$f" | cut -c1-32) $f"; done
  find $folders -maxdepth 0 2>/dev/null || true
  ldconfig -p | grep tesmora || true
}
snapshot >"$work/before.txt"

installed=0
cleanup() {
  if [[ $installed == 1 ]]; then dpkg --purge "${desktop_components[@]}" >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT

installed=1
if dpkg -i "${debs[@]}" >"$work/dpkg-install.log" 2>&1; then ok; else
  fail "dpkg -i"; cat "$work/dpkg-install.log"; fi
files=$(dpkg -L "${desktop_components[@]}" | LC_ALL=C sort -u)

grep -q "\"$module_dir/libpixbufloader-grp.so\"" "$cache" && ok ||
  fail "the loaders cache $cache does not list the installed loader"
[[ -f /usr/share/mime/image/x-grp.xml ]] && ok || fail "the MIME database has no image/x-grp"
[[ -f /usr/share/thumbnailers/tesmora-grp.thumbnailer ]] && ok || fail "no thumbnailer entry"

# The installed loaders as every program finds them: no variable of ours set.
tests="$test_tree/desktop/tests"
for run in "$tests/pixbuf_check cases" "$tests/qt5_reader_check" "$tests/qt6_reader_check"; do
  if env -u GDK_PIXBUF_MODULE_FILE -u XDG_DATA_DIRS -u QT_PLUGIN_PATH -u LD_LIBRARY_PATH \
       $run "$work/fixtures" >"$work/installed-check.log" 2>&1; then
    ok
    tail -n 1 "$work/installed-check.log"
  else
    fail "the installed loaders: $run"
    cat "$work/installed-check.log"
  fi
done

if dpkg --purge "${desktop_components[@]}" >"$work/dpkg-purge.log" 2>&1; then ok; else
  fail "dpkg --purge"; cat "$work/dpkg-purge.log"; fi
installed=0
left=""
while read -r f; do
  [[ -f "$f" || -L "$f" ]] && left+=" $f"
done <<<"$files"
[[ -z "$left" ]] && ok || fail "files left behind:$left"
grep -q grp "$cache" && fail "the loaders cache still lists the loader" || ok
snapshot >"$work/after.txt"
if diff -u "$work/before.txt" "$work/after.txt" >"$work/snapshot.diff"; then ok; else
  fail "installing and removing changed the system:"; cat "$work/snapshot.diff"; fi

echo "packages: $passed passed, $failed failed"
[[ $failed == 0 ]]
