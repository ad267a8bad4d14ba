#!/usr/bin/env bash
# The WIC codec tesmora-wic.dll and the installer under Wine, in fresh
# prefixes of their own (so this lane runs beside the other Wine stages):
#  - both DLLs as regsvr32 meets them (exports, system imports only);
#  - in a 64-bit prefix: both codecs registered per machine; our WIC program
#    (tests/wic_host), 32- and 64-bit, finds each without its CLSID and checks
#    every standard case, rectangles, scaled copies, hostile sizes, threads;
#    the registry entries present, each key and value as docs/wic-registry.md
#    lists it (tests/wic_host/registry_table.py) and no other, and after
#    regsvr32 /u not a key or value left (the whole registry compared with
#    its state before); the same per user (DllInstall "user"); the property
#    handler's values and the .grp association as the shell reads them;
#  - the installer, for all users and just for the current user: silent
#    install, the registry as the table lists it, the codec working from a
#    32- and a 64-bit program, the Susie plug-ins copied into the folder
#    given, and after the silent uninstall (waited for) no file, no folder
#    and no key left;
#  - the installer's window in Japanese and in English, as the locale says;
#  - in a 32-bit prefix: the 32-bit codec and the installer the same way.
# lane: wic
# packages: build tool tests tool-tests windows tool-windows installer package
set -euo pipefail
cd "$(dirname "$0")/../.."
exec </dev/null
root="$PWD"
work="$root/build/wic"
rm -rf "$work"
mkdir -p "$work"

bash scripts/build-tree.sh win32 tesmora_wic wic_host >/dev/null
bash scripts/build-tree.sh win64 tesmora_wic wic_host >/dev/null
bash tests/wic_host/check_wic_dll.sh build/win32/bin/tesmora-wic.dll i386
bash tests/wic_host/check_wic_dll.sh build/win64/bin/tesmora-wic.dll x86-64
bash installer/make-installer.sh "$work/dist"
setup=$(ls "$work"/dist/tesmora-*-setup.exe)
version=$(basename "$setup" | sed -E 's/^tesmora-(.*)-setup\.exe$/\1/')

# Each prefix has a server of its own, started and stopped here (wine_start,
# wine_stop), gone with the stage also when a test fails.
source scripts/wine-env.sh -
trap 'for p in "$work"/prefix-win*; do [[ -d "$p" ]] && WINEPREFIX="$p" wine_stop; done' EXIT
fail() { echo "wic: $*" >&2; exit 1; }

fresh_prefix() {  # fresh_prefix win32|win64
  wine_stop  # the server of the prefix before, if any
  rm -rf "$work/prefix-$1" "$work/prefix-$1.services.log"
  wine_prefix "$work/prefix-$1" "$1"
  wine_start
  # Wine's debugger makes this key the first time it reports a crash: made
  # here, so that the registry comparisons judge what was installed, and
  # crashes are judged from their reports (crashed, below).
  wine reg add 'HKCU\Software\Wine\WineDbg' /f >/dev/null 2>&1 || fail "reg add WineDbg"
}

# Whether a program's output holds the report Wine gives of a crash (it says
# so, and the debugger prints the backtrace; the exit status may still be 0).
crashed() { grep -q 'Unhandled \(exception\|page fault\)' <<<"$1"; }

host() {  # host 32|64 ARGS...: our WIC program; its last line must say nothing failed
  local bits="$1" out last
  shift
  out=$(wine "$root/build/win$bits/tests/wic_host/wic_host.exe" "$@" 2>&1 | tr -d '\r') || true
  { echo "=== wic_host $bits $*"; echo "$out"; } >>"$work/wine-programs.log"
  last=$(tail -n 1 <<<"$out")
  # A program it starts (the uninstaller, and regsvr32 from there) that
  # crashes says so here, before the host's own last line.
  if crashed "$out"; then
    echo "$out" | head -n 80
    fail "a program crashed under wic_host $bits $*"
  elif [[ "$last" =~ ^[0-9]+\ passed,\ 0\ failed$ ]]; then
    # What Wine cannot show, as the program finds it.
    grep '^SHGetPropertyStoreFromParsingName' <<<"$out" | sed "s/^/wic_host $bits: /" || true
    echo "wic_host $bits $*: $last"
  else
    echo "$out" | grep -v '^[[:space:]]*[0-9a-f]\{8\}' | head -n 60
    fail "wic_host $bits $* failed"
  fi
}

# The registry as Wine keeps it (once the server has written it out), and the
# files of drive C:. Left out: the times Wine stamps on keys and the driver
# date (as text and as data) Wine's device manager writes anew at every start,
# which a run across midnight changes. The machine's and
# the user's files are kept as they are for the table's comparison.
snapshot() {  # snapshot NAME
  wine_idle
  wine_stop
  # Wine's own services (none of them loads the codec here) keep their
  # report of a crash beside the prefix: said, once, and not judged.
  local services="$WINEPREFIX.services.log"
  if [[ -s "$services" ]] && crashed "$(cat "$services")"; then
    echo "wic: note: one of Wine's own services crashed before $1 (no program of this stage); its report:"
    grep -v '^[[:space:]]*0x[0-9a-f]\{8\}:' "$services" | head -n 40 | sed 's/^/    /'
    mv "$services" "$services.$1"
  fi
  local f
  for f in system.reg user.reg userdef.reg; do
    sed -E 's/^(\[.*\]) [0-9]+$/\1/; /^#time=/d; /^"DriverDate(Data)?"=/d' "$WINEPREFIX/$f"
  done >"$work/$1.reg"
  cp "$WINEPREFIX/system.reg" "$work/$1.machine.reg"
  cp "$WINEPREFIX/user.reg" "$work/$1.user.reg"
  (cd "$WINEPREFIX/drive_c" && find . | sort) >"$work/$1.files"
  wine_start
}

# What a registration added, against docs/wic-registry.md.
table() {  # table BEFORE AFTER machine|user ARGS... (registry_table.py's)
  local before="$1" after="$2" scope="$3"
  shift 3
  python3 tests/wic_host/registry_table.py docs/wic-registry.md "$work/$before.$scope.reg" \
    "$work/$after.$scope.reg" --arch "$WINEARCH" --scope "$scope" --version "$version" "$@" ||
    fail "the $scope registry after $after is not as docs/wic-registry.md lists it"
}

dll() { winepath -w "$root/build/win$1/bin/tesmora-wic.dll"; }

same_as() {  # same_as BEFORE AFTER WHAT: nothing added, nothing taken
  if ! diff -u "$work/$1.reg" "$work/$2.reg" >"$work/$2.reg.diff"; then
    head -n 40 "$work/$2.reg.diff"
    fail "$3 left the registry changed"
  fi
  if ! diff -u "$work/$1.files" "$work/$2.files" >"$work/$2.files.diff"; then
    head -n 40 "$work/$2.files.diff"
    fail "$3 left files changed"
  fi
  echo "wic: $3 left no key and no file"
}

regsvr() {  # regsvr 32|64 ARGS...: the regsvr32 of the codec's width
  local bits="$1" exe=regsvr32
  shift
  [[ "$bits" == 32 && "$WINEARCH" == win64 ]] && exe='C:\windows\syswow64\regsvr32.exe'
  local said
  said=$(wine "$exe" /s "$@" "$(winepath -w "$root/build/win$bits/bin/tesmora-wic.dll")" 2>&1 | tr -d '\r'
    exit "${PIPESTATUS[0]}") || { echo "$said"; fail "regsvr32 $* ($bits-bit)"; }
  if crashed "$said"; then
    echo "$said" | head -n 80
    fail "regsvr32 $* ($bits-bit) crashed"
  fi
}

registration() {  # registration BITS...: per machine and per user, and gone again
  local bits codecs=()
  for bits in "$@"; do codecs+=(--codec "$bits=$(dll "$bits")"); done
  for bits in "$@"; do host "$bits" registry absent machine; done
  snapshot before-register
  for bits in "$@"; do regsvr "$bits"; done
  snapshot after-register
  table before-register after-register machine "${codecs[@]}"
  for bits in "$@"; do
    host "$bits" registry present machine
    mkdir -p "$work/cases-$WINEARCH-$bits" "$work/shell-$WINEARCH-$bits"
    host "$bits" decode "$(winepath -w "$work/cases-$WINEARCH-$bits")"
    host "$bits" shell "$(winepath -w "$work/shell-$WINEARCH-$bits")"
  done
  for bits in "$@"; do regsvr "$bits" /u; done
  for bits in "$@"; do host "$bits" registry absent machine; done
  snapshot after-unregister
  same_as before-register after-unregister "regsvr32 /u ($WINEARCH)"

  # Per user: Wine's HKEY_CLASSES_ROOT holds the machine's classes only, so
  # WIC under Wine does not see this registration; Windows merges the user's.
  for bits in "$@"; do regsvr "$bits" /n /i:user; done
  snapshot after-register-user
  table before-register after-register-user user "${codecs[@]}"
  for bits in "$@"; do
    host "$bits" registry present user
    host "$bits" registry absent machine
  done
  for bits in "$@"; do regsvr "$bits" /u /n /i:user; done
  for bits in "$@"; do host "$bits" registry absent user; done
  snapshot after-user
  same_as before-register after-user "regsvr32 /u /n /i:user ($WINEARCH)"
}

# The uninstaller as a script waits for it (NSIS's manual: "_?=" runs it in
# place, and ExecWait then waits for it; it cannot delete itself from there,
# so the caller removes uninstall.exe and the folder). Our program starts it:
# "_?=" takes the rest of the command line unquoted, which wine's own
# quoting of arguments would break.
uninstall() {  # uninstall WINDOWS_FOLDER
  host 32 uninstall "$1"
  local dir
  dir=$(winepath -u "$1")
  rm -f "$dir/uninstall.exe"
  rmdir "$dir" || fail "the uninstaller left files in $1: $(ls -A "$dir" | tr '\n' ' ')"
}

installer() {  # installer all|user BITS...: the codecs this Windows gets
  local kind="$1" susie='C:\Viewer\plugins' programs scope switch
  shift
  if [[ "$kind" == all ]]; then
    programs='C:\Program Files\Tesmora' scope=machine switch=/AllUsers
  else
    programs="$(wine cmd /c echo '%LOCALAPPDATA%' | tr -d '\r')\\Programs\\Tesmora" scope=user switch=/CurrentUser
  fi
  snapshot before-install
  local said
  said=$(wine "$setup" /S "$switch" /SUSIE="$susie" 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}") ||
    { echo "$said"; fail "setup.exe /S $switch"; }
  { echo "=== setup $switch"; echo "$said"; } >>"$work/wine-programs.log"
  if crashed "$said"; then
    echo "$said" | head -n 80
    fail "setup.exe /S $switch, or a program it ran, crashed"
  fi
  wine_idle
  local dir
  dir=$(winepath -u "$programs")
  for f in tesmora.exe LICENSE.txt INSTALL.txt uninstall.exe wic32/tesmora-wic.dll; do
    [[ -f "$dir/$f" ]] || fail "the installer ($switch) left out $f in $programs"
  done
  if [[ "$WINEARCH" == win64 ]]; then
    [[ -f "$dir/wic64/tesmora-wic.dll" ]] || fail "the installer left out the 64-bit codec"
  else
    [[ ! -e "$dir/wic64" ]] || fail "the installer put the 64-bit codec on 32-bit Windows"
  fi
  for f in tesmora.spi tesmora.sph; do
    [[ -f "$(winepath -u "$susie")/$f" ]] || fail "the installer did not copy $f into $susie"
  done
  snapshot after-install
  local codecs=() bits
  for bits in "$@"; do codecs+=(--codec "$bits=$programs\\wic$bits\\tesmora-wic.dll"); done
  table before-install after-install "$scope" --installer "$programs" "${codecs[@]}"
  # Just for me: nothing for the machine.
  if [[ "$scope" == user ]]; then table before-install after-install machine; fi
  for bits in "$@"; do
    host "$bits" registry present "$scope"
    if [[ "$scope" == machine ]]; then
      mkdir -p "$work/smoke-$WINEARCH-$bits"
      host "$bits" smoke "$(winepath -w "$work/smoke-$WINEARCH-$bits")"
    fi
  done
  uninstall "$programs"
  wine_idle
  for bits in "$@"; do host "$bits" registry absent "$scope"; done
  # The user's known folder for programs (FOLDERID_UserProgramFiles), which
  # a fresh prefix lacks, is made by the installer and stays, as every
  # per-user program installs into it; nothing else may.
  if [[ "$scope" == user ]]; then
    local known
    known=$(dirname "$dir")
    rmdir "$known" || fail "$known holds more than it did: $(ls -A "$known" | tr '\n' ' ')"
  fi
  snapshot after-uninstall
  same_as before-install after-uninstall "the uninstaller ($switch, $WINEARCH)"
}

# The installer speaks the user's language: its window's title, read from the
# X server Wine draws on, in a Japanese and an English locale.
installer_language() {
  local display title loc want found
  rm -f "$work/display"
  Xvfb -displayfd 5 -screen 0 1024x768x24 5>"$work/display" 2>/dev/null &
  local xvfb=$! deadline=$((SECONDS + 60))
  until [[ -s "$work/display" ]] || (( SECONDS >= deadline )); do sleep 0.1; done
  [[ -s "$work/display" ]] || fail "Xvfb gave no display within 60 s"
  display=":$(cat "$work/display")"
  for loc in "ja_JP.UTF-8=Tesmora $version セットアップ" "C.UTF-8=Tesmora $version Setup"; do
    want="${loc#*=}"
    loc="${loc%%=*}"
    # A server of this display and locale, for the window's desktop to be drawn there.
    wine_stop
    DISPLAY="$display" LANG="$loc" LC_ALL="$loc" wine_start
    DISPLAY="$display" LANG="$loc" LC_ALL="$loc" wine "$setup" >/dev/null 2>&1 &
    local shown=$!
    found=""
    deadline=$((SECONDS + 120))
    while (( SECONDS < deadline )); do
      title=$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null | sed -n 's/^ *0x[0-9a-f]* "\(Tesmora [^"]*\)".*/\1/p' | head -n 1)
      [[ -n "$title" ]] && { found="$title"; break; }
      sleep 0.5
    done
    wine_stop  # closes the installer's window
    wait "$shown" || true
    [[ "$found" == "$want" ]] || { kill "$xvfb"; fail "in $loc the installer's window is '$found', not '$want'"; }
    echo "wic: in $loc the installer opens as '$found'"
  done
  kill "$xvfb" || true
}

# The glibc locale Wine takes the Japanese user's language from.
locale -a | grep -qix ja_jp.utf8 || localedef -i ja_JP -f UTF-8 ja_JP.UTF-8

fresh_prefix win64
registration 64 32
installer all 64 32
installer user 64 32
installer_language

fresh_prefix win32
registration 32
installer all 32
installer user 32

echo "wic: the codec and the installer pass in both prefixes"
