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

if command -v bwrap >/dev/null && bwrap --unshare-all --die-with-parent --ro-bind / / true 2>/dev/null; then
  sandbox=bwrap
  echo "glycin: with glycin's bwrap sandbox"
else
  sandbox=none
  echo "glycin: WITHOUT glycin's sandbox: bwrap cannot make namespaces here"
fi
"$build/desktop/tests/glycin_check" "$sandbox" cases "$work/fixtures"
"$build/desktop/tests/glycin_check" "$sandbox" hostile "$work/hostile"
