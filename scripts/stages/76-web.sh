#!/usr/bin/env bash
# The offline page tesmora.html: the library built as WebAssembly with the
# wasm preset, the page copied to build/web/ (the file users double-click),
# then its tests in Node: the PNG reader with its fuzz run, and the page in
# headless Debian Chromium by file://, against the native library in the same
# run. Screenshots land in build/web/.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec </dev/null

# The very file the downloads take.
bash scripts/build-tree.sh wasm
rm -rf build/web
mkdir -p build/web
cp build/wasm/web/tesmora.html build/web/tesmora.html

# What the browser test compares with: the native library, tool, fixture maker
# and the hostile-size table.
bash scripts/build-tree.sh native tesmora_cli tesmora_web_fixtures tesmora_web_reference tesmora_make_hostile

# npm packages as package-lock.json pins them; no browser is downloaded.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
npm ci --prefix web --no-audit --no-fund --loglevel=error
node web/tools/vendor.mjs --check

export TESMORA_WEB_PAGE="$PWD/build/web/tesmora.html"
export TESMORA_BIN="$PWD/build/native/bin"
export TESMORA_SOURCE="$PWD"
export TESMORA_WEB_OUT="$PWD/build/web"
node --test --test-reporter=spec web/tests/

# The page's benchmark, once over, so that it keeps working (bench/README.md
# has the figures of a full run against the page as it was).
node bench/web/page_bench.mjs --runs 1 >/dev/null
