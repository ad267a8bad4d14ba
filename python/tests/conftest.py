"""What the tests share: the C library's own results on the standard cases
(from tesmora_py_reference, built by CMake beside the module), and pictures it draws.

TESMORA_REFERENCE names the program (default: build/native/python/tesmora_py_reference),
TESMORA_MAKE_HOSTILE the program that writes the hostile-size table (default:
build/native/bin/tesmora_make_hostile); with TESMORA_REQUIRE_REFERENCE=1 a missing
program fails the run instead of skipping.
"""

import dataclasses
import os
import pathlib
import subprocess
import tempfile

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SAMPLE = ROOT / "examples" / "sample.grp"
MODES = ("P", "RGB", "RGBA")
_SUFFIX = {"P": "p", "RGB": "rgb", "RGBA": "rgba"}


@dataclasses.dataclass
class Case:
    name: str
    data: bytes
    status: int
    width: int
    height: int
    complete: bool
    explanation: str  # tesmora_explain's sentence for the outcome
    palette: bytes = b""
    decoded: dict = dataclasses.field(default_factory=dict)  # mode -> pixel bytes


class Reference:
    def __init__(self, path):
        self.path = str(path)

    def run(self, *args):
        return subprocess.run([self.path, *map(str, args)], check=True, capture_output=True, text=True).stdout

    def synth(self, kind, width, height, seed=1):
        """A picture the project draws (tools/synth), encoded by the C library."""
        with tempfile.TemporaryDirectory() as scratch:
            out = pathlib.Path(scratch) / "picture.grp"
            self.run("synth", kind, width, height, seed, out)
            return out.read_bytes()

    def head_only(self, width, height):
        """A width x height picture whose stream ends after its head: tiny, yet it decodes to width x height."""
        with tempfile.TemporaryDirectory() as scratch:
            out = pathlib.Path(scratch) / "head.grp"
            self.run("head-only", width, height, out)
            return out.read_bytes()

    def status_names(self):
        """tesmora_status_name of every status the library knows, in its order."""
        return [line.split()[1] for line in self.run("status-names").splitlines()]

    def cases(self, *files):
        with tempfile.TemporaryDirectory() as scratch:
            folder = pathlib.Path(scratch)
            self.run("cases", folder, *files)
            cases = []
            for line in (folder / "manifest.tsv").read_text(encoding="utf-8").splitlines():
                index, status, width, height, complete, name, explanation = line.split("\t")
                base = folder / index
                case = Case(name, (folder / f"{index}.grp").read_bytes(), int(status), int(width), int(height),
                            complete == "1", explanation)
                if case.status == 0:
                    case.palette = base.with_suffix(".pal").read_bytes()
                    case.decoded = {m: base.with_suffix("." + _SUFFIX[m]).read_bytes() for m in MODES}
                cases.append(case)
            return cases


def _program_or_reason(variable, default, target):
    path = pathlib.Path(os.environ.get(variable) or ROOT / default)
    if path.is_file() and os.access(path, os.X_OK):
        return path, None
    reason = f"no program at {path} (cmake --build --preset native --target {target})"
    if os.environ.get("TESMORA_REQUIRE_REFERENCE") == "1":
        pytest.fail(reason, pytrace=False)
    return None, reason


def _reference_or_reason():
    path, reason = _program_or_reason("TESMORA_REFERENCE", "build/native/python/tesmora_py_reference",
                                      "tesmora_py_reference")
    if path:
        return Reference(path), None
    return None, reason


_standard_cases = None


def standard_cases():
    """The library's standard case table and the bundled sample, with the C library's results."""
    global _standard_cases
    if _standard_cases is None:
        reference, reason = _reference_or_reason()
        _standard_cases = reference.cases(SAMPLE) if reference else reason
    return _standard_cases


def pytest_generate_tests(metafunc):
    # The case table is read once, when the tests are collected, so each case is a test of its own.
    if "case" in metafunc.fixturenames:
        cases = standard_cases()
        if isinstance(cases, str):
            metafunc.parametrize("case", [pytest.param(None, marks=pytest.mark.skip(reason=cases))])
        else:
            metafunc.parametrize("case", cases, ids=[c.name.replace(str(ROOT) + "/", "") for c in cases])


@pytest.fixture(scope="session")
def reference():
    found, reason = _reference_or_reason()
    if found is None:
        pytest.skip(reason)
    return found


@pytest.fixture(scope="session")
def sample_bytes():
    return SAMPLE.read_bytes()


@dataclasses.dataclass
class HostileFile:
    name: str
    path: pathlib.Path
    status: str  # the library's status name with the default limits


@pytest.fixture(scope="session")
def hostile_files(tmp_path_factory):
    """The hostile-size table's GRP files (testing/hostile.h), as tesmora_make_hostile writes them."""
    program, reason = _program_or_reason("TESMORA_MAKE_HOSTILE", "build/native/bin/tesmora_make_hostile",
                                         "tesmora_make_hostile")
    if program is None:
        pytest.skip(reason)
    folder = tmp_path_factory.mktemp("hostile")
    listing = subprocess.run([str(program), str(folder)], check=True, capture_output=True, text=True).stdout
    files = [HostileFile(name, folder / name, status) for name, status in (line.split() for line in listing.splitlines())
             if name.endswith(".grp")]
    assert files
    return files
