# Sourced by the Wine stages: Wine quiet, and one Wine server per prefix,
# started and stopped by the stage that uses the prefix, never by another.
#   source scripts/wine-env.sh BUILD_DIR win32|win64
#       the prefix BUILD_DIR/wineprefix (made if missing) and its server started
#   source scripts/wine-env.sh -
#       the functions only (the "-" keeps the sourcing script's own arguments
#       from being taken for a prefix):
#   wine_prefix DIR win32|win64  use the prefix DIR, made if missing (once more,
#                   with the reason said, if making it fails)
#   wine_start      its server started, to stay until wine_stop
#   wine_idle       waits until every program run in the prefix has ended
#   wine_stop       its server stopped (the registry written out), waited for
# Why a server of our own: Debian's wine starts one with -p0 for each command
# that finds none, which ends with that command; the next command then meets
# a server on its way out and, on a loaded machine, fails ("wine client
# error"). A server started once and kept is met by every command alike.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

wine_start() {
  # Returns once the server listens (it forks into the background then).
  wineserver -p </dev/null >/dev/null 2>&1
  # Wine's services start with the first program and keep its standard
  # streams: started here on a file, so that none holds a later command's pipe
  # (out=$(wine ...) would wait for them to end), and what they say (a crash's
  # report) is kept beside the prefix.
  wineboot </dev/null >>"$WINEPREFIX.services.log" 2>&1
}

wine_stop() {
  [[ -n "${WINEPREFIX:-}" && -d "$WINEPREFIX" ]] || return 0
  wineserver -k 2>/dev/null || true
  wineserver -w || true
}

# Programs started in this prefix that are still running, as "PID command";
# Wine's own services, which go with the server, are left out.
wine_programs() {
  local env p exe cmd
  # One grep reads every process's environment; few have this prefix in it.
  for env in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    p=${env%/environ}
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    case "${exe##*/}" in wine|wine64|wine-preloader|wine64-preloader) ;; *) continue ;; esac
    cmd=$(tr '\0' ' ' <"$p/cmdline" 2>/dev/null) || continue
    case "$cmd" in
      *'\services.exe'*|*'\winedevice.exe'*|*'\plugplay.exe'*|*'\svchost.exe'*|*'\rpcss.exe'*|*'\explorer.exe /desktop'*) ;;
      *) echo "${p#/proc/} $cmd" ;;
    esac
  done
}

wine_idle() {
  local deadline=$((SECONDS + 300)) left
  while left=$(wine_programs) && [[ -n "$left" ]]; do
    if (( SECONDS >= deadline )); then
      echo "wine: programs still running in $WINEPREFIX after 300 s:" >&2
      echo "$left" >&2
      return 1
    fi
    sleep 0.1
  done
}

# One try at making the prefix; on failure says why on standard output.
wine_make_prefix() {
  local log="$WINEPREFIX.boot.log" status=0
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wine_start
  wineboot -i </dev/null >"$log" 2>&1 || status=$?
  wine_idle >>"$log" 2>&1 || { [[ $status -ne 0 ]] || status=1; }
  wine_stop
  if [[ $status -ne 0 ]]; then
    echo "wineboot -i exited $status: $(grep -v '^[[:space:]]*$' "$log" | tail -n 1)"
  elif [[ ! -f "$WINEPREFIX/system.reg" || ! -f "$WINEPREFIX/.update-timestamp" ]]; then
    echo "wineboot -i left no registry or no update stamp"
  else
    return 0
  fi
  return 1
}

wine_prefix() {
  export WINEPREFIX="$1" WINEARCH="$2"
  [[ -f "$WINEPREFIX/system.reg" && -f "$WINEPREFIX/.update-timestamp" ]] && return 0
  local why
  why=$(wine_make_prefix) && return 0
  echo "wine: making the $WINEARCH prefix $WINEPREFIX failed ($why); making it once more" >&2
  why=$(wine_make_prefix) && return 0
  echo "wine: making the $WINEARCH prefix $WINEPREFIX failed again ($why)" >&2
  return 1
}

if [[ "${1:-}" != - ]]; then
  [[ $# -eq 2 ]] || { echo "wine-env: source it with BUILD_DIR win32|win64, or with -" >&2; return 2; }
  mkdir -p "$1"
  wine_prefix "$1/wineprefix" "$2"
  wine_start
fi
