# Sourced: a Wine prefix of our own per build folder, quiet, made on first use.
# Usage: source scripts/wine-env.sh BUILD_DIR win32|win64
wine_build_dir="$1"
export WINEARCH="$2"
export WINEPREFIX="$wine_build_dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  mkdir -p "$wine_build_dir"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
