#!/usr/bin/env bash
# Runs COMMAND as root in a throwaway copy of this machine: its root file
# system seen through an overlay whose changes go to memory and vanish when
# COMMAND ends, in a mount namespace of its own. Packages installed, replaced
# or purged there (with their triggers: ldconfig, the loaders cache, the MIME
# database) never touch the real system, and a package the user installed
# stays as it is; COMMAND sees every package the machine has, so ours meet the
# dependencies a user's install would. The starting folder (and /tmp, when it
# is a file system of its own) is the real one: what COMMAND writes there stays.
#   bash scripts/throwaway-root.sh COMMAND [ARG...]   (starts in the current folder)
# Exits 77 with a one-line reason when no such root can be made here (not
# root, no mount namespace, no overlayfs); otherwise with COMMAND's status. COMMAND sees
# TESMORA_THROWAWAY_ROOT=1, so a check that installs packages can refuse to
# run anywhere else.
set -euo pipefail
[[ $# -gt 0 ]] || { echo "usage: throwaway-root.sh COMMAND [ARG...]" >&2; exit 2; }
if [[ $(id -u) -ne 0 ]]; then
  echo "throwaway root: needs root (a mount namespace and overlayfs)"
  exit 77
fi
# A namespace whose mounts stay its own needs / to be a mount point (in a plain chroot it is not).
if ! mountpoint -q /; then
  echo "throwaway root: / is not a mount point here (a chroot?), so mounts could not be kept private"
  exit 77
fi
# A container may refuse mount namespaces altogether (no CAP_SYS_ADMIN, a seccomp filter).
if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "throwaway root: no private mount namespace can be made here (a container without the right?)"
  exit 77
fi
top=$(mktemp -d /tmp/tesmora-root.XXXXXX)
trap 'rmdir "$top"' EXIT
status=0
unshare --mount --propagation private bash -c '
  top="$1" start="$2"
  shift 2
  mount -t tmpfs -o mode=755 tesmora-root "$top"
  mkdir "$top/upper" "$top/work" "$top/root"
  if ! mount -t overlay overlay -o "lowerdir=/,upperdir=$top/upper,workdir=$top/work" "$top/root" 2>/dev/null; then
    echo "throwaway root: overlayfs over / cannot be mounted here"
    exit 77
  fi
  # The overlay shows the root file system alone: the kernel file systems come in as they
  # are, and so do /tmp and the starting folder (the repository), wherever they live.
  mount -t proc proc "$top/root/proc"
  for fs in /sys /dev /run /tmp; do
    if mountpoint -q "$fs"; then mount --rbind "$fs" "$top/root$fs"; fi
  done
  if [[ "$start" != / ]]; then
    mkdir -p "$top/root$start"
    mount --rbind "$start" "$top/root$start"
  fi
  export TESMORA_THROWAWAY_ROOT=1
  exec chroot "$top/root" /bin/sh -c "cd \"\$0\" && exec \"\$@\"" "$start" "$@"
' throwaway-root "$top" "$PWD" "$@" || status=$?
exit $status
