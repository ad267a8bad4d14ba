"""Bytes that are not pictures, or only just: every call either returns or
raises one of the module's own errors, and the verdicts agree with each other.
The stage runs this file once more against a build under AddressSanitizer."""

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
PILLOW_ERRORS = (tesmora.DecodeError, MemoryError, UnidentifiedImageError, Image.DecompressionBombError)


def check_every_entry_point(data):
    """Runs data through probe, info, decode in every mode and Pillow; checks they agree."""
    tesmora.probe(data)
    try:
        info = tesmora.info(data)
    except (tesmora.DecodeError, MemoryError) as error:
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


def test_tiny_file_asking_for_gigabytes(reference):
    data = reference.head_only(65535, 65535)
    info = tesmora.info(data)
    assert (info.width, info.height, info.complete, info.pixel_bytes_produced) == (65535, 65535, False, 0)
    # Pillow's own guard against such files stays in force.
    with pytest.raises(Image.DecompressionBombError):
        Image.open(io.BytesIO(data))


@pytest.mark.skipif(UNDER_ASAN, reason="AddressSanitizer reserves more address space than the limit allows")
def test_memory_not_available_raises_memory_error(reference, tmp_path):
    path = tmp_path / "head.grp"
    path.write_bytes(reference.head_only(65535, 65535))
    program = (
        "import resource, sys, tesmora\n"
        "resource.setrlimit(resource.RLIMIT_AS, (1 << 31, 1 << 31))\n"
        "for mode in ('P', 'RGB', 'RGBA'):\n"
        "    try:\n"
        "        tesmora.decode(sys.argv[1], mode)\n"
        "    except MemoryError:\n"
        "        print(mode, 'MemoryError')\n"
    )
    out = subprocess.run([sys.executable, "-c", program, str(path)], capture_output=True, text=True, timeout=60)
    assert out.returncode == 0, out.stderr
    assert out.stdout == "P MemoryError\nRGB MemoryError\nRGBA MemoryError\n"


def test_bytes_changing_while_threads_decode(reference):
    # A bytearray cannot be resized while it is read, but its contents can change under the reader.
    data = bytearray(reference.synth("anime", 512, 512))
    original = bytes(data)
    stop = threading.Event()
    outcomes = []

    def decode():
        while not stop.is_set():
            try:
                outcomes.append(tesmora.decode(data, "RGBA").complete)
            except (tesmora.DecodeError, MemoryError):
                outcomes.append("declined")

    threads = [threading.Thread(target=decode) for _ in range(4)]
    for t in threads:
        t.start()
    rng = random.Random(3)
    refused = False
    try:
        for _ in range(2000):
            k = rng.randrange(14, 2048)
            data[k] ^= 0xFF
            data[k] ^= 0xFF
        while not refused:
            try:
                data.append(0)
            except BufferError:
                refused = True
                continue
            while True:
                try:
                    del data[-1]
                    break
                except BufferError:
                    refused = True
    finally:
        stop.set()
        for t in threads:
            t.join()
    assert refused and outcomes and bytes(data) == original
