"""tesmora.info/decode/encode against the C library's own results, every
kind of input, and every exception the module raises."""

import ast
import os
import pickle
import re
import pathlib
import pydoc
import random
import subprocess
import sys

import numpy
import pytest

import tesmora
from conftest import MODES, SAMPLE, ROOT, standard_cases

CHANNELS = {"P": 1, "RGB": 3, "RGBA": 4}
PALETTE = bytes(range(256)) * 3


def expected_error(case):
    # Every verdict on a file, a declared length no memory can hold included, is a DecodeError.
    return tesmora.DecodeError


def check_error(excinfo, case):
    assert str(excinfo.value) == case.explanation
    assert excinfo.value.status is tesmora.Status(case.status)
    assert excinfo.value.message == case.explanation and excinfo.value.filename is None


def test_info_matches_library(case):
    if case.status != 0:
        with pytest.raises(expected_error(case)) as excinfo:
            tesmora.info(case.data)
        check_error(excinfo, case)
        return
    info = tesmora.info(case.data)
    assert (info.width, info.height, info.complete) == (case.width, case.height, case.complete)
    assert info.palette == case.palette
    assert info.pixel_bytes == case.width * case.height
    assert (info.pixel_bytes_produced == info.pixel_bytes) == case.complete


@pytest.mark.parametrize("mode", MODES)
def test_decode_matches_library(case, mode):
    if case.status != 0:
        with pytest.raises(expected_error(case)) as excinfo:
            tesmora.decode(case.data, mode)
        check_error(excinfo, case)
        return
    picture = tesmora.decode(case.data, mode)
    assert (picture.width, picture.height, picture.mode) == (case.width, case.height, mode)
    assert picture.complete == case.complete
    assert picture.palette == case.palette
    assert picture.tobytes() == case.decoded[mode]
    shape = (case.height, case.width) + ((CHANNELS[mode],) if mode != "P" else ())
    assert picture.pixels.shape == shape and picture.pixels.readonly
    assert bytes(picture) == case.decoded[mode]


def test_errors_name_the_file_and_agree_with_bytes(tmp_path):
    for case in [c for c in standard_cases() if c.status != 0]:
        path = tmp_path / "declined ü.grp"
        path.write_bytes(case.data)
        for call in (tesmora.info, tesmora.decode):
            with pytest.raises(tesmora.DecodeError) as excinfo:
                call(path)
            error = excinfo.value
            assert (error.status, error.message) == (tesmora.Status(case.status), case.explanation), case.name
            assert error.filename == str(path) and str(error) == f"{path}: {case.explanation}"
            again = pickle.loads(pickle.dumps(error))
            assert (again.status, again.filename, str(again)) == (error.status, error.filename, str(error))


def test_only_the_first_bytes_are_read_of_a_file_that_is_no_grp(tmp_path, sample_bytes):
    # 64 GiB that hold no GRP (a sparse file, no disk used): judged from its first bytes alone.
    path = tmp_path / "huge.bin"
    with open(path, "wb") as f:
        f.write(b"not a picture\0")
        f.truncate(64 << 30)
    for call in (tesmora.info, tesmora.decode):
        with pytest.raises(tesmora.DecodeError) as excinfo:
            call(path)
        assert excinfo.value.status is tesmora.Status.NO_CONTAINER
    # A signature near the end of the first 2048 bytes: the same verdict from the name as from the bytes.
    for offset in (2034, 2040, 2047):
        data = b"x" * offset + sample_bytes
        path.write_bytes(data)
        for call in (tesmora.info, tesmora.decode):
            with pytest.raises(tesmora.DecodeError) as by_bytes:
                call(data)
            with pytest.raises(tesmora.DecodeError) as by_name:
                call(path)
            assert by_name.value.message == by_bytes.value.message


def test_special_files_are_refused_without_waiting(tmp_path):
    fifo = tmp_path / "pipe.grp"
    os.mkfifo(fifo)  # no writer: an open for reading that waited would never return
    refusals = [(fifo, "a FIFO"), ("/dev/zero", "a character device"), (tmp_path, "a directory")]
    for path, kind in refusals:
        for call in (tesmora.info, tesmora.decode):
            with pytest.raises(OSError) as excinfo:
                call(path)
            assert excinfo.value.filename == str(path)
            assert f"{kind}, not a file" in str(excinfo.value)
    with pytest.raises(IsADirectoryError):
        tesmora.decode(tmp_path)


def test_status_names_come_from_the_library(reference):
    names = reference.status_names()
    assert [s.name for s in tesmora.Status] == [n.removeprefix("ERR_") for n in names]
    assert [s.value for s in tesmora.Status] == list(range(len(names)))
    stub = ast.parse((pathlib.Path(tesmora.__file__).parent / "__init__.pyi").read_text(encoding="utf-8"))
    status = next(n for n in stub.body if isinstance(n, ast.ClassDef) and n.name == "Status")
    assert [t.id for n in status.body if isinstance(n, ast.Assign) for t in n.targets] == [s.name for s in tesmora.Status]


def test_every_kind_of_input(tmp_path, sample_bytes):
    expected = tesmora.decode(sample_bytes).tobytes()
    unicode_name = tmp_path / "絵 ñ ü 🎨 — タイトル.grp"
    unicode_name.write_bytes(sample_bytes)

    class FsPathBytes:
        def __fspath__(self):
            return os.fsencode(unicode_name)

    inputs = [sample_bytes, bytearray(sample_bytes), memoryview(sample_bytes), numpy.frombuffer(sample_bytes, numpy.uint8),
              str(SAMPLE), SAMPLE, unicode_name, str(unicode_name), FsPathBytes()]
    for given in inputs:
        assert tesmora.decode(given).tobytes() == expected, type(given)
        assert tesmora.info(given).width == 317, type(given)
    # A slice of a larger buffer reads only the slice.
    assert tesmora.decode(memoryview(b"\0" + sample_bytes)[1:]).tobytes() == expected


def test_numpy_sees_the_pixels_without_a_copy(sample_bytes):
    for mode in MODES:
        picture = tesmora.decode(sample_bytes, mode)
        array = numpy.asarray(picture)
        assert array.dtype == numpy.uint8 and not array.flags.writeable
        assert array.shape == picture.pixels.shape
        assert numpy.shares_memory(array, numpy.frombuffer(picture.tobytes(), numpy.uint8))
        with pytest.raises(ValueError):
            array[0, 0] = 1
    rgb = numpy.asarray(tesmora.decode(sample_bytes, "RGB"))
    indices = numpy.asarray(tesmora.decode(sample_bytes, "P"))
    palette = numpy.frombuffer(tesmora.info(sample_bytes).palette, numpy.uint8).reshape(256, 3)
    assert (palette[indices] == rgb).all()
    assert (numpy.asarray(tesmora.decode(sample_bytes, "RGBA"))[..., 3] == 255).all()


@pytest.mark.parametrize("width,height", [(1, 1), (7, 5), (317, 203), (1000, 3), (0, 0), (0, 9), (9, 0)])
def test_encode_decode_round_trip(width, height):
    rng = random.Random(width * 1000 + height)
    palette = bytes(rng.randrange(256) for _ in range(768))
    # Runs and noise, so the compressor finds matches and literals.
    indices = bytes(rng.choice((rng.randrange(256), 7, 7, 7)) for _ in range(width * height))
    data = tesmora.encode(indices, width, height, palette)
    picture = tesmora.decode(data)
    assert (picture.width, picture.height, picture.palette, picture.complete) == (width, height, palette, True)
    assert picture.tobytes() == indices
    assert numpy.asarray(picture).shape == (height, width)
    # A numpy array of indices goes straight in.
    array = numpy.frombuffer(indices, numpy.uint8).reshape(height, width)
    assert tesmora.encode(array, width, height, numpy.frombuffer(palette, numpy.uint8)) == data


def colour_picture(width, height, colours, channels, seed):
    rng = random.Random(seed)
    table = [bytes(rng.randrange(256) for _ in range(3)) + (b"\xff" if channels == 4 else b"") for _ in range(colours)]
    table = list(dict.fromkeys(table))  # distinct
    return b"".join(table[i % len(table)] if i < len(table) else rng.choice(table) for i in range(width * height)), table


@pytest.mark.parametrize("mode,channels", [("RGB", 3), ("RGBA", 4)])
def test_encode_packs_colours_exactly(mode, channels):
    for colours in (1, 16, 256):
        pixels, table = colour_picture(40, 30, colours, channels, seed=colours)
        data = tesmora.encode(pixels, 40, 30, mode=mode)
        picture = tesmora.decode(data, mode)
        assert picture.tobytes() == pixels
        # Entries in the order the colours first appear; the rest black.
        assert picture.palette == b"".join(c[:3] for c in table) + bytes(768 - 3 * len(table))
    # A numpy array of shape (height, width, channels) goes straight in.
    array = numpy.frombuffer(pixels, numpy.uint8).reshape(30, 40, channels)
    assert tesmora.encode(array, 40, 30, mode=mode) == data


def test_encode_refuses_what_a_grp_cannot_hold():
    pixels, _ = colour_picture(40, 30, 257, 3, seed=5)
    with pytest.raises(tesmora.EncodeError) as excinfo:
        tesmora.encode(pixels, 40, 30, mode="RGB")
    assert (excinfo.value.status, excinfo.value.colours) == (tesmora.Status.COLOURS, 257)
    assert "257" in str(excinfo.value) and isinstance(excinfo.value, ValueError)
    rgba = bytearray(b"\x10\x20\x30\xff" * 12)
    rgba[7] = 0
    rgba[11] = 128
    with pytest.raises(tesmora.EncodeError) as excinfo:
        tesmora.encode(rgba, 4, 3, mode="RGBA")
    assert (excinfo.value.status, excinfo.value.transparent_pixels) == (tesmora.Status.TRANSPARENT, 2)
    assert "2 pixels are not opaque" in str(excinfo.value)
    # Flattened onto the colour the caller names, rounded to nearest.
    for background in ((255, 255, 255), 0xFFFFFF):
        picture = tesmora.decode(tesmora.encode(rgba, 4, 3, mode="RGBA", background=background), "RGB")
        half = bytes((c * 128 + 255 * 127 + 127) // 255 for c in (0x10, 0x20, 0x30))
        assert picture.tobytes()[3:12] == b"\xff\xff\xff" + half + b"\x10\x20\x30"
    calls = [
        (TypeError, lambda: tesmora.encode(b"", 0, 0)),
        (ValueError, lambda: tesmora.encode(b"", 0, 0, PALETTE, background=(1, 2, 3))),
        (ValueError, lambda: tesmora.encode(b"", 0, 0, PALETTE, mode="RGB")),
        (ValueError, lambda: tesmora.encode(rgba, 4, 3, mode="RGBA", background=(256, 0, 0))),
        (ValueError, lambda: tesmora.encode(rgba, 4, 3, mode="RGBA", background="white")),
        (ValueError, lambda: tesmora.encode(rgba, 4, 3, mode="L")),
        (ValueError, lambda: tesmora.encode(rgba[:-1], 4, 3, mode="RGBA")),
    ]
    for error, call in calls:
        with pytest.raises(error):
            call()


def test_probe(sample_bytes):
    assert tesmora.probe(sample_bytes) is True
    assert tesmora.probe(sample_bytes[: tesmora.PROBE_BYTES]) is True
    assert tesmora.probe(bytearray(b"x" * 16) + sample_bytes) is True
    for other in (b"", b"SZDD", b"\x89PNG\r\n\x1a\n" + bytes(100), sample_bytes[:15]):
        assert tesmora.probe(other) is False


def test_wrong_types_raise_type_error(sample_bytes):
    calls = [
        lambda: tesmora.decode(1234),
        lambda: tesmora.decode(None),
        lambda: tesmora.decode([1, 2, 3]),
        lambda: tesmora.info(12.5),
        lambda: tesmora.probe("examples/sample.grp"),
        lambda: tesmora.decode(sample_bytes, mode=b"P"),
        lambda: tesmora.decode(sample_bytes, None),
        lambda: tesmora.encode("abc", 3, 1, PALETTE),
        lambda: tesmora.encode(b"abc", 3, 1, None),
        lambda: tesmora.encode(b"abc", "3", 1, PALETTE),
        lambda: tesmora.encode(b"abc", 3.0, 1, PALETTE),
        lambda: tesmora.Picture(),
        lambda: tesmora.Info(),
    ]
    for call in calls:
        with pytest.raises(TypeError):
            call()


def test_wrong_values_raise_value_error(sample_bytes):
    calls = [
        ("mode must be 'P', 'RGB' or 'RGBA', not 'L'", lambda: tesmora.decode(sample_bytes, "L")),
        ("indices hold 5 bytes; a 3 x 2 picture needs 6", lambda: tesmora.encode(b"12345", 3, 2, PALETTE)),
        ("indices hold 7 bytes; a 3 x 2 picture needs 6", lambda: tesmora.encode(b"1234567", 3, 2, PALETTE)),
        ("palette must hold 768 bytes (red, green, blue for 256 entries), not 767",
         lambda: tesmora.encode(b"123456", 3, 2, PALETTE[:-1])),
        ("width and height must not be negative", lambda: tesmora.encode(b"", -1, 0, PALETTE)),
        ("picture too large for a GRP file", lambda: tesmora.encode(b"", 0x80000000, 1, PALETTE)),
        ("picture too large for a GRP file", lambda: tesmora.encode(b"", 1 << 32, 1, PALETTE)),
        ("picture too large for a GRP file", lambda: tesmora.encode(b"", 0x10000, 0x10000, PALETTE)),
    ]
    for message, call in calls:
        with pytest.raises(ValueError) as excinfo:
            call()
        assert str(excinfo.value) == message
        assert not isinstance(excinfo.value, tesmora.DecodeError)


def test_decode_error_is_a_value_error_that_pickles():
    error = tesmora.DecodeError(tesmora.Status.DEPTH, "unsupported depth: 4 bits per pixel")
    assert isinstance(error, ValueError)
    again = pickle.loads(pickle.dumps(error))
    assert (again.status, again.message, str(again)) == (error.status, error.message, str(error))


def test_unreadable_files_raise_os_error(tmp_path):
    missing = tmp_path / "missing ü.grp"
    with pytest.raises(FileNotFoundError) as excinfo:
        tesmora.decode(missing)
    assert excinfo.value.filename == str(missing)


def test_non_contiguous_buffers_are_refused(sample_bytes):
    with pytest.raises(BufferError):
        tesmora.decode(memoryview(sample_bytes * 2)[::2])


def test_stubs_docstrings_and_names_agree():
    stub = ast.parse((pathlib.Path(tesmora.__file__).parent / "__init__.pyi").read_text(encoding="utf-8"))
    stubbed = {n.name for n in stub.body if isinstance(n, (ast.FunctionDef, ast.ClassDef))}
    stubbed |= {t.id for n in stub.body if isinstance(n, ast.AnnAssign) for t in [n.target]}
    public = set(tesmora.__all__)
    assert stubbed - {"_Data", "_DataOrPath"} == public
    assert (pathlib.Path(tesmora.__file__).parent / "py.typed").is_file()
    text = pydoc.render_doc(tesmora, renderer=pydoc.plaintext)
    # pydoc from Python 3.13 on writes a long signature one parameter a line: read it as one line.
    text = re.sub(r"\n\s*\)", ")", re.sub(r",\n\s*", ", ", re.sub(r"\(\n\s*", "(", text)))
    for name in ("probe(data)", "info(data_or_path, *, max_pixels=178956970", "decode(data_or_path, mode='P', *",
                 "encode(pixels, width, height, palette=None, *, mode='P', background=None)", "class DecodeError",
                 "class DecompressionBombError", "class EncodeError", "class Picture", "class Info"):
        assert name in text
    for name in public - {"__version__", "PROBE_BYTES", "PALETTE_BYTES", "DEFAULT_MAX_WIDTH", "DEFAULT_MAX_HEIGHT",
                          "DEFAULT_MAX_PIXELS", "DEFAULT_MAX_UNREACHED_BYTES"}:
        assert getattr(tesmora, name).__doc__, name


def test_version_comes_from_the_project_line():
    line = re.search(r"^project\(tesmora VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text(), re.M)
    assert tesmora.__version__ == line.group(1)


def test_nothing_needs_numpy():
    program = ("import sys; sys.modules['numpy'] = None\n"
               "import tesmora, tesmora.pillow\n"
               "from PIL import Image\n"
               "picture = tesmora.decode(sys.argv[1], 'RGB')\n"
               "print(picture.pixels.shape, Image.open(sys.argv[1]).size)\n")
    out = subprocess.run([sys.executable, "-c", program, str(SAMPLE)], check=True, capture_output=True, text=True)
    assert out.stdout == "(203, 317, 3) (317, 203)\n"


def test_explain_speaks_the_users_language(monkeypatch, sample_bytes):
    with pytest.raises(tesmora.DecompressionBombError) as excinfo:
        tesmora.decode(sample_bytes, max_width=10)
    bomb = excinfo.value
    with pytest.raises(tesmora.EncodeError) as excinfo:
        tesmora.encode(bytes(4 * 3), 3, 1, mode="RGBA")
    clear = excinfo.value
    for language, bomb_how in [("ja", "（max_width= で上限を上げられます）"), ("ja_JP.UTF-8", "（max_width= で上限を上げられます）"),
                               ("en", " (max_width= raises it)"), ("fr_FR.UTF-8", " (max_width= raises it)")]:
        assert tesmora.explain(bomb, language) == tesmora._tesmora.explain(int(bomb.status), bomb._facts, language) + bomb_how
        assert "10" in tesmora.explain(bomb, language) and "317" in tesmora.explain(bomb, language)
        assert "3" in tesmora.explain(clear, language)
    # English stays in the exceptions; Japanese where the caller (or the environment) asks for it.
    assert str(bomb) == tesmora.explain(bomb, "en") and str(clear) == tesmora.explain(clear, "en")
    assert tesmora.explain(bomb, "ja") != tesmora.explain(bomb, "en")
    for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
        monkeypatch.delenv(name, raising=False)
    assert tesmora.explain(tesmora.Status.NOT_GRP) == tesmora.explain(tesmora.Status.NOT_GRP, "en")
    monkeypatch.setenv("LANG", "ja_JP.UTF-8")
    assert tesmora.explain(tesmora.Status.NOT_GRP) == tesmora.explain(tesmora.Status.NOT_GRP, "ja")
    monkeypatch.setenv("LANGUAGE", "en:ja")
    assert tesmora.explain(tesmora.Status.NOT_GRP) == tesmora.explain(tesmora.Status.NOT_GRP, "en")
    assert tesmora.explain(tesmora.Status.NOT_GRP, "ja") != tesmora.explain(tesmora.Status.NOT_GRP, "en")
    # The facts travel with a pickled error.
    assert tesmora.explain(pickle.loads(pickle.dumps(bomb)), "ja") == tesmora.explain(bomb, "ja")
    for wrong in ("LIMIT", 2.0, None, True):
        with pytest.raises((TypeError, ValueError)):
            tesmora.explain(wrong)
