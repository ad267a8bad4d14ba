#!/usr/bin/env bash
# Reads a Windows file's version resource back as Explorer's Details tab shows it,
# one "name value" line each: the numeric file and product versions, then the
# strings (FileVersion, ProductVersion, FileDescription, LegalCopyright, ...).
# Usage: version-resource.sh FILE.(spi|sph|exe)
set -euo pipefail
file="$1"
raw=$(mktemp)
trap 'rm -f "$raw"' EXIT
wrestool --extract --raw --type=16 "$file" >"$raw"
[[ -s "$raw" ]] || { echo "version-resource: $file has no version resource" >&2; exit 1; }

# VS_FIXEDFILEINFO starts with the signature 0xFEEF04BD on a 4-byte boundary;
# the four words after the structure version hold file and product versions.
mapfile -t words < <(od -A n -v -t x4 "$raw" | tr -s ' ' '\n' | sed '/^$/d')
for ((i = 0; i < ${#words[@]}; i++)); do
  [[ "${words[$i]}" == feef04bd ]] && break
done
(( i + 5 < ${#words[@]} )) || { echo "version-resource: no fixed version block in $file" >&2; exit 1; }
quad() { printf '%d.%d.%d.%d' $((16#$1 >> 16)) $((16#$1 & 0xffff)) $((16#$2 >> 16)) $((16#$2 & 0xffff)); }
echo "fixed-file-version $(quad "${words[i + 2]}" "${words[i + 3]}")"
echo "fixed-product-version $(quad "${words[i + 4]}" "${words[i + 5]}")"

# The strings are UTF-16LE, each key followed by its value.
iconv -c -f UTF-16LE -t UTF-8 "$raw" | tr -c '[:print:]' '\n' | sed '/^$/d' |
  awk '/^(CompanyName|FileDescription|FileVersion|InternalName|LegalCopyright|OriginalFilename|ProductName|ProductVersion)$/ {
         key = $0; if ((getline value) > 0) print key, value }'
