"""Bytes that are not pictures, or only just: every call either returns or
raises one of the module's own errors, and the verdicts agree with each other.
The stage runs this file once more against a build under AddressSanitizer."""

import contextlib
import io
import os
import random
import subprocess
import sys
import threading

import pytest
from PIL import Image, UnidentifiedImageError

import tesmora
import tesmora.pillow
from conftest import standard_cases

UNDER_ASAN = "libasan" in os.environ.get("LD_PRELOAD", "")
PILLOW_ERRORS = (tesmora.DecodeError, UnidentifiedImageError, Image.DecompressionBombError)


def check_every_entry_point(data):
    """Runs data through probe, info, decode in every mode and Pillow; checks they agree."""
    tesmora.probe(data)
    try:
        info = tesmora.info(data)
    except tesmora.DecodeError as error:
        verdict = type(error), str(error)
        for mode in ("P", "RGB", "RGBA"):
            with pytest.raises(verdict[0]) as excinfo:
                tesmora.decode(data, mode)
            assert str(excinfo.value) == verdict[1]
    else:
        for mode in ("P", "RGB", "RGBA"):
            picture = tesmora.decode(data, mode)
            assert (picture.width, picture.height, picture.complete) == (info.width, info.height, info.complete)
    try:
        with Image.open(io.BytesIO(data)) as im:
            im.load()
    except PILLOW_ERRORS:
        pass


def small_pictures():
    rng = random.Random(1)
    indices = bytes(rng.choice((3, 3, 3, rng.randrange(256))) for _ in range(37 * 23))
    return [tesmora.encode(indices, 37, 23, bytes(rng.randrange(256) for _ in range(768))),
            tesmora.encode(b"", 0, 0, bytes(768))]


def test_every_truncation():
    for data in small_pictures():
        for length in range(len(data) + 1):
            check_every_entry_point(data[:length])


def test_bytes_flipped_and_garbage(reference):
    rng = random.Random(2)
    seeds = small_pictures() + [c.data for c in standard_cases()]
    for round_ in range(3000):
        data = bytearray(rng.choice(seeds))
        for _ in range(rng.choice((1, 1, 2, 8))):
            if data:
                data[rng.randrange(len(data))] = rng.randrange(256)
        check_every_entry_point(bytes(data))
    for data in (b"SZDD" * 600, b"S" * 2048, bytes(4096), b"\xff" * 5000, b"SZDD\x88\xf0\x27\x33A" + b"\xff" * 40,
                 bytes(rng.randrange(256) for _ in range(3000))):
        check_every_entry_point(data)


NO_LIMITS = {"max_pixels": None, "max_width": None, "max_height": None, "max_unreached_bytes": None}
PILLOW_SETTINGS = {"width": "MAX_WIDTH", "height": "MAX_HEIGHT", "pixels": "MAX_PIXELS", "unreached": "MAX_UNREACHED_BYTES"}


@contextlib.contextmanager
def pillow_max_image_pixels(value):
    saved, Image.MAX_IMAGE_PIXELS = Image.MAX_IMAGE_PIXELS, value
    try:
        yield
    finally:
        Image.MAX_IMAGE_PIXELS = saved


@contextlib.contextmanager
def pillow_limits(value):
    """The plugin's limits (and Pillow's) all set to value, for the picture to load after all."""
    names = tuple(PILLOW_SETTINGS.values())
    saved = [getattr(tesmora.pillow, name) for name in names]
    for name in names:
        setattr(tesmora.pillow, name, value)
    try:
        with pillow_max_image_pixels(value):
            yield
    finally:
        for name, old in zip(names, saved):
            setattr(tesmora.pillow, name, old)


def test_hostile_table_through_every_entry_point(hostile_files):
    """Tiny files declaring huge pictures: refused from their first bytes, before any allocation."""
    for f in hostile_files:
        facts = tesmora.info(f.path, count=False, **NO_LIMITS) if f.status == "ERR_LIMIT" else None
        for call in (lambda: tesmora.info(f.path), lambda: tesmora.info(f.path.read_bytes(), count=False),
                     *(lambda mode=mode: tesmora.decode(f.path, mode) for mode in ("P", "RGB", "RGBA"))):
            with pytest.raises(tesmora.DecodeError) as excinfo:
                call()
            error = excinfo.value
            assert error.status.name == f.status.removeprefix("ERR_"), f.name
            if f.status == "ERR_LIMIT":
                # Pillow's exception for the same thing, and the numbers of the limit it met.
                assert isinstance(error, tesmora.DecompressionBombError) and isinstance(error, ValueError)
                assert error.limit in ("width", "height", "pixels", "unreached"), f.name
                assert error.needed > error.limit_value
                if error.limit != "unreached":  # counted, or bounded by the file's length
                    assert error.needed == {"width": facts.width, "height": facts.height,
                                            "pixels": facts.width * facts.height}[error.limit]
            else:
                # A declared length of 2^32 - 1 is the file's fault, not the machine's.
                assert type(error) is tesmora.DecodeError and not isinstance(error, MemoryError)
        # Pillow keeps the library's limits, with its own lifted too, and says which setting raises them.
        if facts is not None:
            for pillow_limit in (Image.MAX_IMAGE_PIXELS, None):
                with pillow_max_image_pixels(pillow_limit), pytest.raises(Image.DecompressionBombError) as excinfo:
                    Image.open(f.path)
                assert isinstance(excinfo.value, tesmora.DecompressionBombError)
                setting = PILLOW_SETTINGS[excinfo.value.limit]
                assert str(excinfo.value).endswith(f"(tesmora.pillow.{setting} raises it)")
            if facts.width * facts.height <= 2 * Image.MAX_IMAGE_PIXELS:  # the settings lifted, it loads as cut
                with pillow_limits(None), Image.open(f.path) as im:
                    im.load()
                    assert im.size == (facts.width, facts.height) and im.info["complete"] is False
        else:
            with pytest.raises(tesmora.DecodeError) as excinfo:
                Image.open(f.path)
            assert str(excinfo.value).startswith(str(f.path) + ": ")


def test_pixels_a_cut_stream_leaves_unreached_are_limited(reference):
    # Within every size limit, but 72,000,000 pixels from a stream that gives none of them.
    data = reference.head_only(9000, 8000)
    for call in (tesmora.info, lambda d: tesmora.info(d, count=False), tesmora.decode):
        with pytest.raises(tesmora.DecompressionBombError) as excinfo:
            call(data)
        assert (excinfo.value.limit, excinfo.value.limit_value) == ("unreached", tesmora.DEFAULT_MAX_UNREACHED_BYTES)
        assert excinfo.value.needed > tesmora.DEFAULT_MAX_UNREACHED_BYTES == 64 << 20
    assert tesmora.info(data, max_unreached_bytes=None).complete is False
    # 64 MiB unreached is the limit itself.
    assert tesmora.info(reference.head_only(8192, 8192)).complete is False


def test_limits_are_the_callers_to_choose(sample_bytes):
    pixels = 317 * 203
    assert tesmora.decode(sample_bytes, max_pixels=pixels, max_width=317, max_height=203).width == 317
    for limits, limit, value, needed in [({"max_pixels": pixels - 1}, "pixels", pixels - 1, pixels),
                                         ({"max_width": 316}, "width", 316, 317),
                                         ({"max_height": 1}, "height", 1, 203)]:
        for call in (tesmora.decode, tesmora.info):
            with pytest.raises(tesmora.DecompressionBombError) as excinfo:
                call(sample_bytes, **limits)
            assert (excinfo.value.limit, excinfo.value.limit_value, excinfo.value.needed) == (limit, value, needed)
            assert excinfo.value.status is tesmora.Status.LIMIT
    assert tesmora.DEFAULT_MAX_PIXELS == 178956970 == 2 * (1024 * 1024 * 1024 // 4 // 3)
    # The sample's stream is whole: a limit of 1 on unreached pixels takes it.
    assert tesmora.decode(sample_bytes, max_unreached_bytes=1).complete is True
    for wrong, error in [(0, ValueError), (-5, ValueError), (2.5, TypeError), ("10", TypeError), (True, TypeError)]:
        with pytest.raises(error, match="max_pixels"):
            tesmora.decode(sample_bytes, max_pixels=wrong)


def test_a_lifted_limit_decodes_what_the_stream_gives(reference):
    data = reference.head_only(40000, 2)
    with pytest.raises(tesmora.DecompressionBombError):
        tesmora.decode(data)
    picture = tesmora.decode(data, max_width=None)
    assert (picture.width, picture.height, picture.complete) == (40000, 2, False)
    assert picture.tobytes() == bytes(80000)


@pytest.mark.skipif(UNDER_ASAN, reason="AddressSanitizer reserves more address space than the limit allows")
def test_memory_not_available_raises_memory_error(reference, tmp_path):
    path = tmp_path / "head.grp"
    path.write_bytes(reference.head_only(65535, 65535))
    program = (
        "import resource, sys, tesmora\n"
        "resource.setrlimit(resource.RLIMIT_AS, (1 << 31, 1 << 31))\n"
        "for mode in ('P', 'RGB', 'RGBA'):\n"
        "    try:\n"
        "        tesmora.decode(sys.argv[1], mode, max_pixels=None, max_width=None, max_height=None,\n"
        "                       max_unreached_bytes=None)\n"
        "    except MemoryError:\n"
        "        print(mode, 'MemoryError')\n"
    )
    out = subprocess.run([sys.executable, "-c", program, str(path)], capture_output=True, text=True, timeout=60)
    assert out.returncode == 0, out.stderr
    assert out.stdout == "P MemoryError\nRGB MemoryError\nRGBA MemoryError\n"


def test_bytes_changing_while_threads_decode(reference):
    # Another thread rewrites the head, sizes included, while the calls run with the GIL released.
    data = bytearray(reference.synth("anime", 512, 512))
    original = bytes(data)
    stop = threading.Event()
    outcomes = []

    def decode():
        while not stop.is_set():
            try:
                outcomes.append(tesmora.decode(data, "RGBA").complete)
            except tesmora.DecodeError as error:
                outcomes.append(error.status)

    threads = [threading.Thread(target=decode) for _ in range(4)]
    for t in threads:
        t.start()
    rng = random.Random(3)
    try:
        for _ in range(20000):
            k = rng.randrange(14, 1200)
            data[k] ^= 0xFF
            data[k] ^= 0xFF
        # The calls hold the buffer only while they copy it: it may be resized meanwhile.
        data.append(0)
        del data[-1]
    finally:
        stop.set()
        for t in threads:
            t.join()
    assert outcomes and bytes(data) == original
    # The verdict and the decode read one copy: never a "buffer too small" that the caller did not cause.
    assert tesmora.Status.BUFFER_SIZE not in outcomes


@pytest.mark.skipif(UNDER_ASAN, reason="AddressSanitizer reserves more address space than the limit allows")
def test_a_refused_head_is_judged_before_the_rest_is_read(reference, tmp_path):
    # A valid head above the pixel limit, then zeros to 2 GiB (a sparse file): every door refuses it
    # under a 512 MiB address space, so none of them read the file whole first.
    path = tmp_path / "huge.grp"
    with open(path, "wb") as f:
        f.write(reference.head_only(32768, 32768))
        f.truncate(2 << 30)
    program = (
        "import io, resource, sys, tesmora, tesmora.pillow\n"
        "from PIL import Image\n"
        "resource.setrlimit(resource.RLIMIT_AS, (512 << 20, 512 << 20))\n"
        "Image.MAX_IMAGE_PIXELS = None\n"
        "calls = (lambda: tesmora.info(sys.argv[1]), lambda: tesmora.decode(sys.argv[1], 'RGBA'),\n"
        "         lambda: Image.open(sys.argv[1]).load(), lambda: Image.open(open(sys.argv[1], 'rb')).load())\n"
        "for call in calls:\n"
        "    try:\n"
        "        call()\n"
        "    except tesmora.DecompressionBombError as error:\n"
        "        print(error.limit)\n"
    )
    out = subprocess.run([sys.executable, "-c", program, str(path)], capture_output=True, text=True, timeout=60)
    assert out.returncode == 0, out.stderr
    assert out.stdout == "pixels\n" * 4
