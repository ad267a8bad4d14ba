#!/usr/bin/env bash
# The test a distribution packager makes, in a throwaway root (run it through
# scripts/throwaway-root.sh; it refuses to run anywhere else): installs every
# package of build/debs with dpkg, whatever this machine had installed,
# builds examples/consumer against the installed files (cc with pkg-config;
# CMake with find_package, shared and static), runs the programs and the
# installed tool on examples/sample.grp, and purges the packages again.
# (packaging/check-autopkgtest.sh runs debian/tests/, in a root of its own.)
#   bash scripts/throwaway-root.sh bash packaging/check-consumer.sh   (after scripts/build-debs.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

check_name="consumer check"
source packaging/checks.sh
if [[ "${TESMORA_THROWAWAY_ROOT:-}" != 1 ]]; then
  echo "consumer check: runs only in a throwaway root: bash scripts/throwaway-root.sh bash $0" >&2
  exit 2
fi

version=$(sed -n 's/^project(tesmora VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb_version=$(dpkg-parsechangelog -S Version)
ma=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
sample="$PWD/examples/sample.grp"
shopt -s nullglob
debs=()
for deb in build/debs/*.deb; do
  [[ "$deb" == *-dbgsym_* ]] || debs+=("$deb")
done
shopt -u nullglob
[[ ${#debs[@]} -gt 0 ]] || { echo "consumer check: no .deb in build/debs"; exit 1; }
packages=()
for deb in "${debs[@]}"; do packages+=("$(dpkg-deb -f "$deb" Package)"); done
scratch=$(mktemp -d)

# A package of ours the machine has (the user's own install) is replaced here, in the throwaway root only.
if ! dpkg -i "${debs[@]}" >"$scratch/dpkg.log" 2>&1; then
  cat "$scratch/dpkg.log"
  echo "consumer check: dpkg -i ${debs[*]} failed"
  exit 1
fi
ok "installed ${packages[*]} $deb_version"
installed_library=$(readlink -f "/usr/lib/$ma/libtesmora.so.$version")
grep -q "libtesmora.so.1 .*=> .*/libtesmora.so.1$" <<<"$(ldconfig -p)" && ok "ldconfig knows libtesmora.so.1 (trigger ran)" ||
  say "ldconfig's cache has no libtesmora.so.1 after the install"

# --- The installed tool ------------------------------------------------------
tool=/usr/bin/tesmora
same "tesmora --version" "$("$tool" --version)" "tesmora $version"
for command in info convert pack; do
  if help=$("$tool" "$command" --help) && [[ -n "$help" ]]; then ok "tesmora $command --help"; else say "tesmora $command --help failed or printed nothing"; fi
done
"$tool" info "$sample" >/dev/null && ok "tesmora info on the sample" || say "tesmora info $sample failed"

# --- cc with pkg-config --------------------------------------------------------
# Only what the packages installed: no search path from the caller's environment.
clean_env=(env -u PKG_CONFIG_PATH -u PKG_CONFIG_LIBDIR -u PKG_CONFIG_SYSROOT_DIR -u CMAKE_PREFIX_PATH
           -u CPATH -u C_INCLUDE_PATH -u LIBRARY_PATH -u LD_LIBRARY_PATH)
pc() { "${clean_env[@]}" pkg-config "$@"; }
same "pkg-config --modversion tesmora" "$(pc --modversion tesmora)" "$version"
same "tesmora.pc found in" "$(pc --variable=pcfiledir tesmora)" "/usr/lib/$ma/pkgconfig"
source=examples/consumer/consumer.c
cflags=(-std=c99 -pedantic -Wall -Wextra -Werror)
header=$("${clean_env[@]}" cc "${cflags[@]}" -M $(pc --cflags tesmora) "$source" | tr ' \\' '\n\n' | grep '/tesmora\.h$' || true)
same "header the program includes" "$header" "/usr/include/tesmora/tesmora.h"
if "${clean_env[@]}" cc "${cflags[@]}" $(pc --cflags tesmora) "$source" -o "$scratch/consumer-pc" $(pc --libs tesmora); then
  ok "cc $source \$(pkg-config --cflags --libs tesmora)"
else
  say "the consumer does not build with pkg-config"
fi

# --- CMake with find_package ---------------------------------------------------
if "${clean_env[@]}" cmake -S examples/consumer -B "$scratch/cmake" -G Ninja -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
     -DCMAKE_C_FLAGS="${cflags[*]}" >"$scratch/cmake.log" 2>&1 &&
   "${clean_env[@]}" cmake --build "$scratch/cmake" >>"$scratch/cmake.log" 2>&1; then
  same "find_package(tesmora) found" "$(sed -n 's/^tesmora_DIR:PATH=//p' "$scratch/cmake/CMakeCache.txt")" "/usr/lib/$ma/cmake/tesmora"
  ok "the CMake consumer builds against tesmora::tesmora and tesmora::tesmora_static"
else
  cat "$scratch/cmake.log"
  say "the CMake consumer does not build"
fi

# --- The programs on the sample ------------------------------------------------
linked() {  # linked PROGRAM: the libtesmora file it loads, or nothing
  ldd "$1" | sed -n 's/^[[:space:]]*libtesmora\.so\.1 => \([^ ]*\) .*/\1/p' | xargs -r readlink -f
}
reference=""
for program in "$scratch/consumer-pc" "$scratch/cmake/consumer" "$scratch/cmake/consumer_static"; do
  name=${program#"$scratch/"}
  [[ -x "$program" ]] || continue
  if [[ "$name" == *static ]]; then
    same "$name loads libtesmora" "$(linked "$program")" ""
  else
    same "$name loads" "$(linked "$program")" "$installed_library"
  fi
  if ! out=$("$program" "$sample"); then
    say "$name on the sample failed: $out"
    continue
  fi
  same "$name library version" "$(sed -n 1p <<<"$out")" "libtesmora $version, built with $version"
  picture=$(sed -n 2p <<<"$out")
  [[ "$picture" =~ ^"$sample: "[1-9][0-9]*x[1-9][0-9]*", complete, status ok, rgba fnv1a "[0-9a-f]{8}$ ]] ||
    say "$name on the sample printed: $picture"
  if [[ -z "$reference" ]]; then
    reference="$picture"
    ok "$name: $picture"
  else
    same "$name on the sample" "$picture" "$reference"
  fi
done

# --- Removed again -------------------------------------------------------------
if dpkg --purge "${packages[@]}" >"$scratch/purge.log" 2>&1; then
  ok "purged ${packages[*]}"
  [[ ! -e "/usr/lib/$ma/libtesmora.so.1" && ! -e /usr/include/tesmora && ! -e /usr/bin/tesmora ]] &&
    ok "no file of the packages is left" || say "files of the packages are left after dpkg --purge"
  grep -q "libtesmora.so.1 " <<<"$(ldconfig -p)" && say "ldconfig's cache still has libtesmora.so.1" || ok "ldconfig forgot libtesmora.so.1"
else
  cat "$scratch/purge.log"
  say "dpkg --purge ${packages[*]} failed"
fi
rm -rf "$scratch"

if [[ $fail -ne 0 ]]; then
  echo "consumer check: FAILED"
  exit 1
fi
echo "consumer check: all passed"
