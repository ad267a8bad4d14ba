#!/usr/bin/env bash
# Runs the README's commands as a new user would, on a fresh Debian 12 or 13:
# a `debootstrap --variant=minbase SUITE` root made in build/fresh-SUITE/
# from the mirror this machine's apt uses, with the CA certificates this
# machine trusts (a new root trusts only Debian's, and npm could not reach its
# registry), and a clone of this repository's HEAD in it. Its apt sources:
# this machine's own for this machine's release; for the other the same
# mirrors' SUITE, SUITE-updates and SUITE-security. Each command runs there in turn, as
# root with a clean environment (and TESMORA_FRESH_ROOT=1, so that the fresh
# stages do not make a root in the root); the script prints each one's exit
# code, time and what apt installed for it.
#   bash scripts/fresh-debian.sh                  Debian 12, the README's two commands
#   bash scripts/fresh-debian.sh trixie           Debian 13, the same
#   bash scripts/fresh-debian.sh trixie "bash scripts/run-sample.sh" "bash scripts/test.sh 70"
# Needs root (debootstrap, chroot) and a mount namespace (exits 77 saying so
# where none can be made, as in a chroot). Nothing outside build/fresh-SUITE/
# is changed; the root is made anew on every run and removed at the end
# (TESMORA_FRESH_KEEP=1 keeps it).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

suite=bookworm
case "${1:-}" in
  bookworm | trixie) suite="$1"; shift ;;
esac
commands=("$@")
[[ ${#commands[@]} -gt 0 ]] || commands=("bash scripts/run-sample.sh" "bash scripts/test.sh")
case $suite in
  bookworm) debian="Debian 12" ;;
  trixie) debian="Debian 13" ;;
esac

if [[ $(id -u) -ne 0 ]]; then
  echo "fresh-debian: needs root (debootstrap and chroot)" >&2
  exit 1
fi
# Each command runs in a mount namespace of its own, which a chroot or a
# container may not allow (unshare: cannot change root filesystem propagation).
if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "fresh-debian: no private mount namespace can be made here (a chroot or container?), so no root can be run"
  exit 77
fi
bash scripts/setup.sh fresh

# The mirrors of this machine's own release, as apt itself resolves its sources.
host=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
targets=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' | sort -u)
mirror=$(awk -v r="$host" '$2 == r {print $1; exit}' <<<"$targets")
security=$(awk -v r="$host-security" '$2 == r {print $1; exit}' <<<"$targets")
[[ -n "$host" && -n "$mirror" ]] || { echo "fresh-debian: this machine's apt has no source for its release (${host:-unknown})" >&2; exit 1; }
if [[ $suite != "$host" && -z "$security" ]]; then
  security=http://deb.debian.org/debian-security/
  echo "fresh-debian: this machine's apt has no $host-security source; $suite-security from $security"
fi
[[ -z "$(git status --porcelain --untracked-files=no)" ]] ||
  echo "fresh-debian: the tree has uncommitted changes; the root gets the committed HEAD $(git rev-parse --short HEAD)"

base="$repo/build/fresh-$suite"
root="$base/root"
logs="$base/logs"
# One root at a time per tree (stage 78 and a run by hand).
mkdir -p "$base"
exec 7>"$base.lock"
flock 7
# A root left mounted by a killed run would take the host's /proc with it: mounts
# are made in a private namespace below, so a left root holds none.
rm -rf "$root" "$logs"
mkdir -p "$root" "$logs"

started=$SECONDS
echo "fresh-debian: debootstrap --variant=minbase $suite from $mirror"
if ! debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$logs/debootstrap.log" 2>&1; then
  tail -n 30 "$logs/debootstrap.log"
  echo "fresh-debian: debootstrap failed"
  exit 1
fi
echo "fresh-debian: root made in $((SECONDS - started)) s ($(du -sh "$root" | cut -f1))"

# The apt sources (security and updates as well), and this machine's certificates.
rm -f "$root/etc/apt/sources.list"
if [[ $suite == "$host" ]]; then
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f "$f" ]] && cp "$f" "$root$f"
  done
else
  cat >"$root/etc/apt/sources.list.d/debian.sources" <<SOURCES
Types: deb
URIs: $mirror
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
fi
mkdir -p "$root/usr/local/share/ca-certificates" "$root/etc/ssl/certs"
cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/" 2>/dev/null || true
cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"
cp /etc/resolv.conf "$root/etc/resolv.conf"

git clone -q --no-checkout "$repo" "$root/root/tesmora"
git -C "$root/root/tesmora" checkout -q "$(git rev-parse HEAD)"
echo "fresh-debian: tree at $(git rev-parse --short HEAD) in /root/tesmora"

# One command in the root: its own mount namespace, so /proc and /dev go with it.
# A new user's environment, but for the build's parallelism and CI's flag when set.
passed_env=()
for name in CI CMAKE_BUILD_PARALLEL_LEVEL TESMORA_DEB_JOBS TESMORA_REQUIRE_ALL_DOORS; do
  [[ -z "${!name:-}" ]] || passed_env+=("$name=${!name}")
done
in_root() {  # in_root LOG COMMAND
  unshare --mount --propagation private bash -c '
    root="$1" log="$2" command="$3"
    shift 3
    # The root a mount point of its own, as / is on a machine (scripts/throwaway-root.sh needs that).
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs tmpfs "$root/dev/shm"
    mount -t tmpfs tmpfs "$root/run"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      HOME=/root LANG=C.UTF-8 TERM=dumb TESMORA_FRESH_ROOT=1 "$@" /bin/bash -c "cd /root/tesmora && $command" </dev/null >"$log" 2>&1
  ' in_root "$root" "$1" "$2" ${passed_env[@]+"${passed_env[@]}"}
}

summary=()
status=0
n=0
for command in "${commands[@]}"; do
  n=$((n + 1))
  log="$logs/$n.log"
  arch_before=$(chroot "$root" dpkg --print-foreign-architectures | tr '\n' ' ')
  packages_before=$(chroot "$root" dpkg-query -W -f='${Status}\n' | grep -c 'ok installed')
  echo "=== fresh-debian: $command"
  t=$SECONDS
  rc=0
  in_root "$log" "$command" || rc=$?
  took=$((SECONDS - t))
  tail -n 15 "$log" | sed 's/^/    /'
  packages_after=$(chroot "$root" dpkg-query -W -f='${Status}\n' | grep -c 'ok installed')
  arch_after=$(chroot "$root" dpkg --print-foreign-architectures | tr '\n' ' ')
  # apt's own summary lines, added up over every install the command made.
  apt_lines=$(grep -E '^(Need to get|After this operation)' "$log" || true)
  download=$(grep -oE 'Need to get [0-9.,]+ [kMG]B' <<<"$apt_lines" | awk '{print $4, $5}' | tr '\n' '+' | sed 's/+$//')
  disk=$(grep -oE 'After this operation, [0-9.,]+ [kMG]B' <<<"$apt_lines" | awk '{print $4, $5}' | tr '\n' '+' | sed 's/+$//')
  line="$command: exit $rc, $took s, $((packages_after - packages_before)) packages installed"
  line+=" (download ${download:-0 B}, disk ${disk:-0 B})"
  [[ "$arch_before" == "$arch_after" ]] || line+=", architectures added: $arch_after"
  echo "=== fresh-debian: $line"
  summary+=("$line")
  [[ $rc -eq 0 ]] || status=1
done

echo "=== fresh-debian: summary ($debian minbase from $mirror, logs in $logs)"
printf '  %s\n' "${summary[@]}"
if [[ "${TESMORA_FRESH_KEEP:-0}" != 1 ]]; then
  rm -rf "$root"
fi
exit $status
