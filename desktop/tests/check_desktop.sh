#!/usr/bin/env bash
# What a desktop user sees, with the loaders of build tree BUILD installed in a
# temporary prefix under WORK: the MIME type that xdg-mime names, the
# thumbnail the thumbnailer entry makes, and Eye of GNOME showing
# examples/sample.grp under Xvfb (its screenshot is kept as SHOT, the window
# alone beside it as SHOT-window.png).
#   desktop/tests/check_desktop.sh BUILD WORK SHOT
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$1" work="$2" shot="$3"
source desktop/tests/prefix.sh
desktop_prefix "$build" "$work"
check="$build/desktop/tests/pixbuf_check"
sample=examples/sample.grp

passed=0 failed=0
ok() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }

# --- MIME type: by name and by content, and not for other SZDD files ---------
files="$work/mime-files"
mkdir -p "$files"
cp "$sample" "$files/picture.grp"
cp "$sample" "$files/PICTURE.GRP"
cp "$sample" "$files/picture-without-extension"
szdd_text=$(awk -F'\t' '$4 == "SZDD text file" {print $1}' "$work/fixtures/cases.tsv")
cp "$work/fixtures/$szdd_text" "$files/compressed-text"
for f in picture.grp PICTURE.GRP picture-without-extension; do
  for desktop in GNOME ""; do
    got=$(XDG_CURRENT_DESKTOP="$desktop" xdg-mime query filetype "$files/$f")
    [[ "$got" == image/x-grp ]] && ok || fail "xdg-mime (desktop '${desktop:-none}') calls $f $got"
  done
done
for desktop in GNOME ""; do
  got=$(XDG_CURRENT_DESKTOP="$desktop" xdg-mime query filetype "$files/compressed-text")
  [[ "$got" != image/x-grp ]] && ok || fail "xdg-mime (desktop '${desktop:-none}') claims a compressed text file"
done

# --- Thumbnail, made by the command the thumbnailer entry names --------------
entry=$(find "$work/prefix" -name tesmora-grp.thumbnailer)
grep -qx 'MimeType=image/x-grp;' "$entry" && ok || fail "thumbnailer entry names another type"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
thumb="$work/thumbnail.png"
command=${exec_line//%s/128}
command=${command//%u/file://$PWD/$sample}
command=${command//%o/$thumb}
rm -f "$thumb"
if $command && [[ -s "$thumb" ]]; then
  ok
  "$check" thumbnail "$sample" "$thumb" 128 && ok || fail "thumbnail check"
else
  fail "the thumbnailer entry's command ($command) made no thumbnail"
fi

# --- Thumbnails at 256 as a file manager asks: a large picture and a hostile head
mkdir -p "$work/hostile"
"$build/bin/tesmora_make_hostile" "$work/hostile" >/dev/null
big=$(awk -F'\t' '$4 == "640x480" {print $1}' "$work/fixtures/cases.tsv")
for grp in "$work/fixtures/$big" "$work/hostile/65535x65535-1405-bytes.grp"; do
  command=${exec_line//%s/256}
  command=${command//%u/file://$grp}
  command=${command//%o/$thumb}
  rm -f "$thumb"
  if $command && [[ -s "$thumb" ]]; then
    ok
    if [[ $grp == *hostile* ]]; then
      # Palette entry 0 almost everywhere: only its size is checked here, its pixels by pixbuf_check hostile.
      [[ $(identify -format '%w x %h' "$thumb") == "256 x 256" ]] && ok || fail "thumbnail of $grp is not 256 x 256"
    else
      "$check" thumbnail "$grp" "$thumb" 256 && ok || fail "thumbnail check of $grp"
    fi
  else
    fail "the thumbnailer entry's command ($command) made no thumbnail of $grp"
  fi
done

# --- Eye of GNOME under Xvfb ---------------------------------------------------
xvfb_pid="" eog_pid=""
cleanup() {
  [[ -n "$eog_pid" ]] && kill "$eog_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  return 0
}
trap cleanup EXIT
# Xvfb picks a free display itself and names it on fd 3: no clash with other X servers.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
# Deadlines far beyond a loaded 2-core machine's time: they catch a hang, not slowness.
deadline=$((SECONDS + 60))
while (( SECONDS < deadline )); do
  [[ -s "$work/display" ]] && { display=":$(head -n 1 "$work/display")"; break; }
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -n "$display" ]] || { echo "desktop: Xvfb did not start within 60 s"; cat "$work/xvfb.log"; exit 1; }

mkdir -p "$work/home"
# A home and settings of its own: nothing of the user's is read or written.
DISPLAY="$display" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 eog "$sample" >"$work/eog.log" 2>&1 &
eog_pid=$!
mkdir -p "$(dirname "$shot")"
shown=0
deadline=$((SECONDS + 120))
while (( SECONDS < deadline )); do
  sleep 0.5
  kill -0 "$eog_pid" 2>/dev/null || break
  DISPLAY="$display" import -window root "$shot" 2>/dev/null || continue
  if "$check" screen "$shot" "$sample" >"$work/screen.log"; then shown=1; break; fi
done
cat "$work/screen.log" 2>/dev/null || true
if [[ $shown == 1 ]]; then
  ok
  convert "$shot" -trim +repage "${shot%.png}-window.png"
else
  fail "eog did not show $sample within 120 s (screenshot: $shot)"
  cat "$work/eog.log"
fi

echo "desktop: $passed passed, $failed failed"
[[ $failed == 0 ]]
