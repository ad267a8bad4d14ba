#!/usr/bin/env bash
# The Python module and its Pillow plugin. pytest runs the suite three ways:
# on the module pip builds into a fresh virtual environment (offline, with
# Debian's setuptools and pybind11), on the module CMake builds for the
# python3-tesmora package (installed as the package lays it out), and on a
# pip-style build under ASan and UBSan. Then the benchmark prints its ratios.
# packages: build tool tests tool-tests bench-build desktop-build gimp-build python-build python
set -euo pipefail
cd "$(dirname "$0")/../.."

py=/usr/bin/python3  # Debian's, whatever else is first on PATH
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The C library's own results for the tests, and the module of the .deb.
bash scripts/build-tree.sh native tesmora_python tesmora_py_reference tesmora_make_hostile
export TESMORA_REFERENCE="$PWD/build/native/python/tesmora_py_reference"
export TESMORA_MAKE_HOSTILE="$PWD/build/native/bin/tesmora_make_hostile"
export TESMORA_REQUIRE_REFERENCE=1

run_pytest() {  # run_pytest LABEL PYTHON EXPECTED_PACKAGE_DIR PYTEST_ARGS...
  local label="$1" python="$2" where="$3" rc=0
  shift 3
  echo "--- pytest: $label"
  "$python" -c 'import sys, tesmora; sys.exit(None if tesmora.__file__.startswith(sys.argv[1]) else
                "imports " + tesmora.__file__ + ", not the build under test")' "$where"
  "$python" -m pytest -p no:cacheprovider -q -rs "$@" || rc=$?
  if [[ $rc -eq 5 ]]; then
    echo "python stage: pytest collected no tests ($label)"
    exit 1
  elif [[ $rc -ne 0 ]]; then
    echo "python stage: pytest failed ($label)"
    exit "$rc"
  fi
}

# 1. pip, offline, into a venv that also sees Debian's Pillow, numpy and pytest. The
# pyproject's [build-system] names what an isolated build (pip's default, with the
# registry) fetches; --no-build-isolation takes Debian's setuptools and pybind11.
"$py" -c 'import tomllib
system = tomllib.load(open("python/pyproject.toml", "rb"))["build-system"]
names = sorted(r.split(">")[0].split("=")[0].strip() for r in system["requires"])
assert names == ["pybind11", "setuptools"] and system["build-backend"] == "setuptools.build_meta", system'
"$py" -m venv --system-site-packages "$scratch/venv"
"$scratch/venv/bin/pip" install --no-build-isolation --no-index --no-deps --quiet ./python
run_pytest "pip install --no-build-isolation into a venv" "$scratch/venv/bin/python" "$scratch/venv" python/tests

# 2. The CMake build, laid out as python3-tesmora installs it into dist-packages.
DESTDIR="$scratch/root" cmake --install build/native --component python3-tesmora --prefix /usr >/dev/null
dist="$scratch/root/usr/lib/python3/dist-packages"
PYTHONPATH="$dist" run_pytest "python3-tesmora (CMake build) from $dist" "$py" "$dist" python/tests

# 3. The suite again on the module and library built with ASan and UBSan; libstdc++
# preloaded beside the runtime, which must find __cxa_throw when it starts.
sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
(cd python && CFLAGS="$sanitize" LDFLAGS="-fsanitize=address,undefined" \
  "$py" setup.py -q build --build-base "$scratch/asan" --build-temp "$scratch/asan/temp" >/dev/null)
asan_lib=("$scratch"/asan/lib.*)
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libstdc++.so.6)" PYTHONPATH="${asan_lib[0]}" \
  run_pytest "ASan+UBSan build" "$py" "${asan_lib[0]}" python/tests

# 4. Speed, printed: tesmora.decode against the C library, the Pillow plugin against PNG,
# and what each hostile file costs (peak memory and time).
echo "--- benchmark"
"$scratch/venv/bin/python" python/bench/bench_python.py "$TESMORA_REFERENCE" "$TESMORA_MAKE_HOSTILE" 10
