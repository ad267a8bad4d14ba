#!/usr/bin/env bash
# The desktop Debian packages of DEBS (the folder scripts/build-debs.sh
# fills), checked with the test programs of TESTS (a tree with tests) in a
# throwaway root (run it through scripts/throwaway-root.sh; it refuses to run
# anywhere else): installing rewrites the loaders cache and the MIME database
# through the system's own triggers, the installed loaders read every fixture
# as the temporary prefix did, and purging leaves every file the way it was.
# Packages of ours the machine has are purged first, there only, so that the
# root starts without them.
#   bash scripts/throwaway-root.sh bash desktop/tests/check_packages.sh DEBS TESTS WORK
set -euo pipefail
cd "$(dirname "$0")/../.."
debs_dir="$1" test_tree="$2" work="$3"
source desktop/tests/prefix.sh
if [[ "${TESMORA_THROWAWAY_ROOT:-}" != 1 ]]; then
  echo "packages: runs only in a throwaway root: bash scripts/throwaway-root.sh bash $0 ..." >&2
  exit 2
fi

passed=0 failed=0
ok() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }

# The loaders link libtesmora.so.1: its package comes with them.
packages=(libtesmora1 "${desktop_components[@]}")
debs=()
for package in "${packages[@]}"; do
  deb=("$debs_dir/${package}"_*.deb)
  [[ -f "${deb[0]}" ]] || { echo "packages: no $package in $debs_dir"; exit 1; }
  debs+=("${deb[0]}")
done
ours=$(sed -n 's/^Package: *//p' debian/control)
present=()
for package in $ours; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' && present+=("$package")
done
if [[ ${#present[@]} -gt 0 ]]; then
  echo "packages: this machine has ${present[*]}; purged in the throwaway root only"
  dpkg --purge "${present[@]}" >/dev/null
fi
mkdir -p "$work"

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
  } | LC_ALL=C sort -u | while read -r f; do
    # A link by where it points (it may point at a folder), a file by its content.
    if [[ -L "$f" ]]; then echo "-> $(readlink "$f") $f"; else echo "$(md5sum <"$f" | cut -c1-32) $f"; fi
  done
  find $folders -maxdepth 0 2>/dev/null || true
  ldconfig -p | grep tesmora || true
}
snapshot >"$work/before.txt"

if dpkg -i "${debs[@]}" >"$work/dpkg-install.log" 2>&1; then ok; else
  fail "dpkg -i"; cat "$work/dpkg-install.log"; fi
files=$(dpkg -L "${packages[@]}" | LC_ALL=C sort -u)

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

if dpkg --purge "${packages[@]}" >"$work/dpkg-purge.log" 2>&1; then ok; else
  fail "dpkg --purge"; cat "$work/dpkg-purge.log"; fi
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
