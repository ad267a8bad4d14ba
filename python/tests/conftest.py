"""What the tests share: the C library's own results on the standard cases
(from tesmora_py_reference, built by CMake beside the module), and pictures it draws.

TESMORA_REFERENCE names the program (default: build/native/python/tesmora_py_reference);
with TESMORA_REQUIRE_REFERENCE=1 a missing program fails the run instead of skipping.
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


def _reference_or_reason():
    path = pathlib.Path(os.environ.get("TESMORA_REFERENCE") or ROOT / "build/native/python/tesmora_py_reference")
    if path.is_file() and os.access(path, os.X_OK):
        return Reference(path), None
    reason = f"no reference program at {path} (cmake --build --preset native --target tesmora_py_reference)"
    if os.environ.get("TESMORA_REQUIRE_REFERENCE") == "1":
        pytest.fail(reason, pytrace=False)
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
