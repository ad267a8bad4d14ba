#!/usr/bin/env bash
# Once, by hand (Debian 13, as root, not a stage): GNOME's image viewer Loupe
# opens a GRP under Xvfb through the glycin loader of build tree BUILD,
# installed with the MIME type in a temporary prefix, and the screen is saved
# to SHOT. Loupe picks glycin's sandbox itself; where no user namespace can be
# made, glycin's bwrap command runs without that one namespace (as in
# check_glycin.sh), in a mount namespace of this script's own.
#   desktop/glycin/tests/loupe_screenshot.sh BUILD GRP SHOT
set -euo pipefail
cd "$(dirname "$0")/../../.."
build="$1" grp=$(realpath "$2") shot=$(realpath -m "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for component in tesmora-mime glycin-loader-grp; do
  cmake --install "$build" --prefix "$work/prefix" --component "$component" >/dev/null
done
mkdir -p "$work/share/mime/packages" "$work/home" "$work/run"
chmod 700 "$work/run"
cp "$work/prefix/share/mime/packages/tesmora.xml" "$work/share/mime/packages/"
update-mime-database "$work/share/mime" 2>/dev/null
cp "$(command -v bwrap)" "$work/real-bwrap"
cat >"$work/bwrap" <<SHIM
#!/bin/bash
args=()
for a in "\$@"; do
  if [[ "\$a" == --unshare-all ]]; then args+=(--unshare-ipc --unshare-pid --unshare-net --unshare-uts --unshare-cgroup-try)
  else args+=("\$a"); fi
done
exec "$work/real-bwrap" "\${args[@]}"
SHIM
chmod +x "$work/bwrap"
export work grp shot
unshare --mount --propagation private bash -c '
  set -euo pipefail
  bwrap --unshare-all --ro-bind / / true 2>/dev/null || mount --bind "$work/bwrap" "$(command -v bwrap)"
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_DATA_DIRS="$work/share:$work/prefix/share:/usr/share"
  export GDK_BACKEND=x11 GSK_RENDERER=cairo LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1
  xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -c "
    loupe \"\$grp\" >\"\$work/loupe.log\" 2>&1 &
    # Until the screen shows more than a few colours (the picture drawn), at most 60 s.
    for ((i = 0; i < 120; i++)); do
      import -window root \"\$shot\" 2>/dev/null || true
      colours=\$(identify -format %k \"\$shot\" 2>/dev/null || echo 0)
      [[ \$colours -gt 64 ]] && break
      sleep 0.5
    done
    kill %1 || true
    echo \"loupe: \$colours colours on the screen\"
  "'
tail -n 5 "$work/loupe.log" || true
