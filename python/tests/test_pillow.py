"""The Pillow plugin: the case table through Image.open against the C
library's results, lazy opening, saving back, and the program users run."""

import io
import random
import subprocess
import sys

import pytest
from PIL import Image, UnidentifiedImageError

import tesmora
import tesmora.pillow
from conftest import ROOT, SAMPLE


def test_open_matches_library(case):
    if case.status != 0:
        # A GRP container that is not a picture says why; anything else is not ours.
        expected = tesmora.DecodeError if tesmora.probe(case.data) else UnidentifiedImageError
        if case.status == tesmora.Status.NO_MEMORY:
            expected = MemoryError
        with pytest.raises(expected):
            Image.open(io.BytesIO(case.data))
        return
    with Image.open(io.BytesIO(case.data)) as im:
        assert (im.format, im.mode, im.size) == ("GRP", "P", (case.width, case.height))
        assert im.info["complete"] == case.complete
        assert bytes(im.getpalette()) == case.palette
        assert im.tobytes() == case.decoded["P"]
        assert im.convert("RGB").tobytes() == case.decoded["RGB"]
        assert im.get_format_mimetype() == "image/x-grp"


def test_open_is_lazy_and_loads_once():
    expected = tesmora.decode(SAMPLE).tobytes()
    with Image.open(SAMPLE) as im:
        assert im.size == (317, 203) and im.tile, "pixels decoded before they were asked for"
        fp = im.fp
        im.load()
        assert not im.tile and fp.closed
        assert im.tobytes() == expected
        # The pixels are the decoded picture's own memory: changing them changes a copy.
        copy = im.copy()
        im.putpixel((0, 0), 99)
        im.paste(7, (10, 10, 20, 20))
        assert im.getpixel((0, 0)) == 99 and im.getpixel((15, 15)) == 7
        assert copy.tobytes() == expected
        assert im.convert("RGB").getpixel((0, 0)) == tuple(im.getpalette()[297:300])


def test_registered_by_import():
    assert Image.registered_extensions()[".grp"] == "GRP"
    assert Image.MIME["GRP"] == "image/x-grp"
    assert "GRP" in Image.SAVE and "GRP" in Image.OPEN


def random_picture(mode, size, colours, seed):
    rng = random.Random(seed)
    im = Image.new(mode, size)
    im.putdata([rng.randrange(colours) for _ in range(size[0] * size[1])])
    if mode == "P":
        im.putpalette(bytes(rng.randrange(256) for _ in range(3 * colours)))
    return im


@pytest.mark.parametrize("mode,colours", [("P", 256), ("P", 5), ("L", 256)])
def test_save_then_open(tmp_path, mode, colours):
    original = random_picture(mode, (123, 45), colours, seed=colours)
    path = tmp_path / "copy.grp"
    original.save(path)  # the format from the extension
    buffer = io.BytesIO()
    original.save(buffer, format="GRP")
    assert buffer.getvalue() == path.read_bytes()
    with Image.open(path) as back:
        assert back.mode == "P" and back.size == original.size and back.info["complete"]
        assert back.convert("RGB").tobytes() == original.convert("RGB").tobytes()
        if mode == "P":
            assert back.tobytes() == original.tobytes()
            palette = bytes(original.getpalette())
            assert bytes(back.getpalette()) == palette + bytes(768 - len(palette))
        else:
            assert back.convert("L").tobytes() == original.tobytes()


@pytest.mark.parametrize("mode", ["RGB", "RGBA", "1", "I", "F", "LA", "PA", "CMYK"])
def test_other_modes_are_told_to_quantize(tmp_path, mode):
    with pytest.raises(OSError, match=r"cannot write mode .* as GRP.*quantize\(\)"):
        Image.new(mode, (4, 4)).save(tmp_path / "x.grp")
    quantized = Image.new("RGB", (4, 4), (10, 200, 30)).quantize()
    quantized.save(tmp_path / "q.grp")
    assert Image.open(tmp_path / "q.grp").convert("RGB").getpixel((0, 0)) == (10, 200, 30)


def test_cut_stream_opens_as_a_viewer_shows_it():
    width, height = 64, 48
    rng = random.Random(7)
    indices = bytes(rng.randrange(1, 256) for _ in range(width * height))
    data = tesmora.encode(indices, width, height, bytes(range(256)) * 3)
    cut = data[: len(data) // 2]
    with Image.open(io.BytesIO(cut)) as im:
        assert im.size == (width, height) and im.info["complete"] is False
        pixels = im.tobytes()
    reached = tesmora.info(cut).pixel_bytes_produced
    assert 0 < reached < width * height
    assert pixels == indices[:reached] + bytes(width * height - reached)


def test_readme_command_in_a_fresh_interpreter():
    command = "import tesmora.pillow; from PIL import Image; print(Image.open('examples/sample.grp').size)"
    out = subprocess.run([sys.executable, "-c", command], cwd=ROOT, check=True, capture_output=True, text=True)
    assert out.stdout == "(317, 203)\n"
