#!/usr/bin/env bash
# Makes docs/sample.png, the README's picture: the bundled sample converted
# by the tesmora tool, so the README shows what the tool really writes.
set -euo pipefail
cd "$(dirname "$0")/.."
sample=examples/sample.grp
[[ -f "$sample" ]] || { echo "make-readme-picture: no $sample in this tree yet" >&2; exit 1; }
cmake --preset native >/dev/null
[[ -f build/native/tesmora-tool-path.txt ]] || { echo "make-readme-picture: no tesmora tool (target tesmora_cli) in this tree yet" >&2; exit 1; }
cmake --build --preset native -j "${TESMORA_JOBS:-4}" --target tesmora_cli
tool=$(cat build/native/tesmora-tool-path.txt)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$tool" convert "$sample" -o "$out" --format png --force
pictures=("$out"/*.png)
[[ ${#pictures[@]} -eq 1 && -f "${pictures[0]}" ]] || { echo "make-readme-picture: expected one PNG from $sample" >&2; exit 1; }
cp "${pictures[0]}" docs/sample.png
echo "make-readme-picture: wrote docs/sample.png"
