#!/usr/bin/env bash
# Makes docs/gimp.png, the README's picture of the GIMP plug-in: GIMP under
# Xvfb, in a temporary profile with the plug-in installed, showing
# examples/sample.grp with its colormap dialog and its one layer.
set -euo pipefail
cd "$(dirname "$0")/.."
exec </dev/null
bash scripts/setup.sh gimp build
bash scripts/build-tree.sh native tesmora_gimp

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export GIMP2_DIRECTORY="$work/profile"
mkdir -p "$GIMP2_DIRECTORY"
gimptool-2.0 --install-bin build/native/gimp/file-grp >/dev/null
cp examples/sample.grp "$work/"

width=1024
height=700
# One window filling the screen: the toolbox, the picture, the colormap and the layers.
cat >"$GIMP2_DIRECTORY/gimprc" <<'EOF'
(single-window-mode yes)
(show-tips no)
(show-welcome-dialog no)
EOF
cat >"$GIMP2_DIRECTORY/sessionrc" <<EOF
(session-info "toplevel"
    (factory-entry "gimp-single-image-window")
    (position 0 0)
    (size $width $height)
    (open-on-exit)
    (aux-info (left-docks-width "150") (right-docks-width "262") (maximized "no"))
    (gimp-toolbox
        (side left)
        (book (current-page 0) (dockable "gimp-tool-options" (tab-style automatic))))
    (gimp-dock
        (side right)
        (book (current-page 0) (dockable "gimp-indexed-palette" (tab-style automatic)))
        (book (position 400) (current-page 0)
            (dockable "gimp-layer-list" (tab-style automatic) (preview-size 32)))))
(hide-docks no)
(single-window-mode yes)
EOF

# Xvfb picks a free display and writes its number once it serves it.
Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

gimp --no-splash --no-data "$work/sample.grp" >"$work/gimp.log" 2>&1 &
pids+=($!)
# The title names the picture once it is open; then give it a moment to paint.
for _ in $(seq 120); do
  xwininfo -root -tree 2>/dev/null | grep -q '\[sample\]' && break
  sleep 0.5
done
xwininfo -root -tree | grep -q '\[sample\]' || { cat "$work/gimp.log"; echo "make-gimp-screenshot: GIMP did not open the sample" >&2; exit 1; }
sleep 4
import -window root docs/gimp.png
echo "make-gimp-screenshot: wrote docs/gimp.png"
