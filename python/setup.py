"""Builds the module tesmora._tesmora for pip, from a clone of the repository:

    pip install --no-build-isolation ./python

It compiles the library's own sources (lib/, lib/decode/, lib/encode/) into the
extension, so the module stands alone. The version comes from the project()
line of the top-level CMakeLists.txt, as it does for every other piece.
"""

import glob
import os
import re
import sys

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
GENERATED = os.path.join(HERE, "build", "generated")


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"^project\(\s*tesmora\s+VERSION\s+(\d+)\.(\d+)\.(\d+)", f.read(), re.M)
    if not found:
        sys.exit("setup.py: no 'project(tesmora VERSION X.Y.Z' line in " + os.path.join(ROOT, "CMakeLists.txt"))
    return found.groups()


def write_version_header(parts):
    """include/tesmora/version.h.in filled in as CMake's configure_file fills it."""
    values = {
        "PROJECT_VERSION_MAJOR": parts[0],
        "PROJECT_VERSION_MINOR": parts[1],
        "PROJECT_VERSION_PATCH": parts[2],
        "PROJECT_VERSION": ".".join(parts),
    }
    with open(os.path.join(ROOT, "include", "tesmora", "version.h.in"), encoding="utf-8") as f:
        text = re.sub(r"@(\w+)@", lambda m: values[m.group(1)], f.read())
    path = os.path.join(GENERATED, "tesmora", "version.h")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # Rewritten only when it changes, so an unchanged tree is not rebuilt.
    if not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def relative(paths):
    """setuptools takes paths relative to this folder only."""
    return sorted(os.path.relpath(p, HERE) for p in paths)


def library_files(pattern):
    """The library as lib/CMakeLists.txt builds it: lib/api/ over lib/decode/ and lib/encode/."""
    folders = (os.path.join("lib", "api"), os.path.join("lib", "decode"), os.path.join("lib", "encode"))
    return relative(p for folder in folders for p in glob.glob(os.path.join(ROOT, folder, pattern)))


class BuildExt(build_ext):
    """Objects of sources outside this folder land inside build/, named by their path in the tree."""

    def build_extensions(self):
        names = self.compiler.object_filenames

        def object_filenames(sources, strip_dir=0, output_dir=""):
            inside = [os.path.relpath(os.path.join(HERE, s), ROOT) for s in sources]
            return names(inside, strip_dir, output_dir)

        self.compiler.object_filenames = object_filenames
        super().build_extensions()


# One compiler per processor (TESMORA_BUILD_JOBS=N to choose).
ParallelCompile("TESMORA_BUILD_JOBS").install()

version = project_version()
write_version_header(version)

link_args = []
if sys.platform.startswith("linux"):
    # Only PyInit__tesmora leaves the module: its copy of the library never meets another.
    link_args.append("-Wl,--version-script=" + os.path.join(HERE, "src", "exports.map"))

extension = Pybind11Extension(
    "tesmora._tesmora",
    sources=relative(glob.glob(os.path.join(HERE, "src", "*.cpp"))) + library_files("*.cpp"),
    depends=relative(glob.glob(os.path.join(HERE, "src", "*.h"))) + library_files("*.h")
    + relative([os.path.join(ROOT, "include", "tesmora", "tesmora.h"), os.path.join(HERE, "src", "exports.map")]),
    include_dirs=[os.path.join(HERE, "src"), os.path.join(ROOT, "lib"), os.path.join(ROOT, "include"), GENERATED],
    extra_link_args=link_args,
    cxx_std=17,
)

setup(
    version=".".join(version),
    packages=["tesmora"],
    package_data={"tesmora": ["py.typed", "*.pyi"]},
    ext_modules=[extension],
    cmdclass={"build_ext": BuildExt},
)
