#!/usr/bin/env bash
# The glycin loader of build tree BUILD, installed with the MIME type in a
# temporary prefix under WORK (found through XDG_DATA_DIRS; the user's own
# loaders untouched), on every desktop fixture and every file of the
# hostile-size table, through libglycin: in glycin's bwrap sandbox where this
# machine can make namespaces, else without it, saying which.
#   desktop/glycin/tests/check_glycin.sh BUILD WORK
set -euo pipefail
cd "$(dirname "$0")/../../.."
build="$1" work=$(realpath -m "$2")
prefix="$work/prefix"
rm -rf "$prefix" "$work/fixtures" "$work/hostile" "$work/share"
for component in tesmora-mime glycin-loader-grp; do
  cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
done
conf="$prefix/share/glycin-loaders/1+/conf.d/glycin-grp.conf"
grep -qx "Exec=$prefix/libexec/glycin-loaders/1+/glycin-grp" "$conf" ||
  { echo "glycin: $conf does not name the loader in $prefix"; exit 1; }

mkdir -p "$work/fixtures" "$work/hostile"
"$build/desktop/tests/tesmora_desktop_fixtures" "$work/fixtures"
cp examples/sample.grp "$work/fixtures/sample.grp"
printf 'sample.grp\t0\t1\texamples/sample.grp\n' >>"$work/fixtures/cases.tsv"
"$build/bin/tesmora_make_hostile" "$work/hostile" >"$work/hostile/list.txt"

# A MIME database of our own type, searched before the system's, and glycin's
# loaders from the prefix besides the system's.
mkdir -p "$work/share/mime/packages"
cp "$prefix/share/mime/packages/tesmora.xml" "$work/share/mime/packages/"
update-mime-database "$work/share/mime" 2>/dev/null
export XDG_DATA_DIRS="$work/share:$prefix/share:/usr/share"

# glycin's messages go to a log, shown when a check fails.
check() {
  "$build/desktop/tests/glycin_check" "$@" 2>>"$work/glycin.log" || { tail -n 40 "$work/glycin.log"; return 1; }
}
if bwrap --unshare-all --die-with-parent --ro-bind / / true 2>/dev/null; then
  echo "glycin: in glycin's bwrap sandbox"
  check bwrap cases "$work/fixtures"
  check bwrap hostile "$work/hostile"
elif [[ $(id -u) -eq 0 ]] && unshare --mount true 2>/dev/null &&
     bwrap --unshare-ipc --unshare-pid --unshare-net --unshare-uts --ro-bind / / true 2>/dev/null; then
  # Root, in a root without user namespaces (a chroot, a container): glycin's
  # own bwrap command, its mounts and its seccomp filter, less the user
  # namespace, through a bwrap that leaves that one out, bound over the real
  # one in a mount namespace of this check's own.
  echo "glycin: in glycin's bwrap sandbox (its mounts and seccomp filter) WITHOUT its user namespace: none can be made here"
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
  export -f check
  export build work
  unshare --mount --propagation private bash -c '
    set -euo pipefail
    mount --bind "$work/bwrap" "$(command -v bwrap)"
    check bwrap cases "$work/fixtures"
    check bwrap hostile "$work/hostile"'
else
  echo "glycin: WITHOUT glycin's sandbox: bwrap cannot make namespaces here"
  check none cases "$work/fixtures"
  check none hostile "$work/hostile"
fi
