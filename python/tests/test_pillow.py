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
from conftest import ROOT, SAMPLE, standard_cases


def test_open_matches_library(case):
    if case.status != 0:
        # A GRP container that is not a picture says why; anything else is not ours.
        expected = tesmora.DecodeError if tesmora.probe(case.data) else UnidentifiedImageError
        with pytest.raises(expected) as excinfo:
            Image.open(io.BytesIO(case.data))
        if expected is tesmora.DecodeError:
            assert str(excinfo.value) == case.explanation
        return
    with Image.open(io.BytesIO(case.data)) as im:
        assert (im.format, im.mode, im.size) == ("GRP", "P", (case.width, case.height))
        assert bytes(im.getpalette()) == case.palette
        assert im.tobytes() == case.decoded["P"]
        assert im.info["complete"] == case.complete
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


class CountingFile(io.BytesIO):
    def __init__(self, data):
        super().__init__(data)
        self.bytes_read = 0

    def read(self, size=-1):
        chunk = super().read(size)
        self.bytes_read += len(chunk)
        return chunk


def test_the_file_is_read_once(reference):
    data = reference.synth("photo", 300, 200)
    f = CountingFile(data)
    with Image.open(f) as im:
        im.load()
        # Pillow's 16-byte look, the plugin's 2048-byte judgement, then the file once.
        assert f.bytes_read <= 16 + tesmora.PROBE_BYTES + len(data)
        assert im.tobytes() == tesmora.decode(data).tobytes()


def test_errors_name_the_file(tmp_path):
    case = next(c for c in standard_cases() if c.status != 0 and tesmora.probe(c.data))
    path = tmp_path / "declined.grp"
    path.write_bytes(case.data)
    with pytest.raises(tesmora.DecodeError) as excinfo:
        Image.open(path)
    assert str(excinfo.value) == f"{path}: {case.explanation}"


def other_formats():
    im = Image.new("RGB", (8, 8), (1, 2, 3))
    for fmt in ("PNG", "BMP", "TIFF", "JPEG", "GIF", "WEBP", "PPM", "TGA"):
        out = io.BytesIO()
        try:
            im.save(out, format=fmt)
        except (KeyError, OSError):  # a format this Pillow does not write
            continue
        yield fmt, out.getvalue()


def test_accept_looks_at_the_prefix():
    # Pillow shows 16 bytes: binary formats are turned down from them, so our _open never runs for them.
    # A text head such as PPM's may yet be followed by a signature: Pillow's own PPM reader comes first.
    for fmt, data in other_formats():
        assert tesmora.pillow._accept(data[:16]) == (fmt == "PPM"), fmt
    # No file the library takes is turned down: the signature at the start, or later behind text.
    seeds = [c.data for c in standard_cases() if c.status == 0]
    for data in seeds + [b"GRP picture follows\r\n" * k + seeds[0] for k in (1, 5, 90)]:
        assert tesmora.probe(data) and tesmora.pillow._accept(data[:16])
        with Image.open(io.BytesIO(data)) as im:
            assert im.format == "GRP"


def test_other_formats_never_reach_the_plugin(monkeypatch):
    calls = []
    original = tesmora.pillow.GrpImageFile._open
    monkeypatch.setattr(tesmora.pillow.GrpImageFile, "_open", lambda self: calls.append(1) or original(self))
    for fmt, data in other_formats():
        with Image.open(io.BytesIO(data)) as im:
            assert im.format == fmt
    assert calls == []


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
        back.load()
        assert back.mode == "P" and back.size == original.size and back.info["complete"]
        assert back.convert("RGB").tobytes() == original.convert("RGB").tobytes()
        if mode == "P":
            assert back.tobytes() == original.tobytes()
            palette = bytes(original.getpalette())
            assert bytes(back.getpalette()) == palette + bytes(768 - len(palette))
        else:
            assert back.convert("L").tobytes() == original.tobytes()


def test_colours_save_exactly_or_are_refused_with_the_count(tmp_path):
    path = tmp_path / "x.grp"
    rng = random.Random(3)
    few = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(256)]
    rgb = Image.new("RGB", (64, 32))
    rgb.putdata([few[i % 256] for i in range(64 * 32)])
    for im in (rgb, rgb.convert("RGBA"), rgb.convert("L"), Image.new("1", (9, 9), 1)):
        im.save(path)
        with Image.open(path) as back:
            assert back.convert("RGB").tobytes() == im.convert("RGB").tobytes(), im.mode
    many = rgb.copy()
    many.putpixel((0, 0), (1, 2, 3) if (1, 2, 3) not in few else (4, 5, 6))
    with pytest.raises(tesmora.EncodeError, match=r"has 257.*im\.quantize\(256\)") as excinfo:
        many.save(path)
    assert excinfo.value.colours == 257
    # Quantising is the user's choice: then it saves.
    many.quantize(256).save(path)
    assert Image.open(path).size == (64, 32)


def test_transparency_is_refused_or_flattened_onto_the_background(tmp_path):
    path = tmp_path / "x.grp"
    rgba = Image.new("RGBA", (10, 10), (200, 100, 50, 255))
    rgba.putpixel((3, 3), (0, 0, 0, 0))
    keyed = Image.new("P", (10, 10), 1)
    keyed.putpalette([0, 0, 0, 9, 9, 9] + [0] * 762)
    keyed.info["transparency"] = 1
    for im, transparent in ((rgba, 1), (rgba.convert("LA"), 1), (keyed, 100)):
        with pytest.raises(tesmora.EncodeError, match=r"not opaque.*background=") as excinfo:
            im.save(path)
        assert excinfo.value.transparent_pixels == transparent
        assert not path.exists()
    rgba.save(path, background=(255, 255, 255))
    with Image.open(path) as back:
        rgb = back.convert("RGB")
        assert rgb.getpixel((3, 3)) == (255, 255, 255) and rgb.getpixel((0, 0)) == (200, 100, 50)


@pytest.mark.parametrize("mode", ["I", "F", "CMYK"])
def test_other_modes_are_told_to_convert(tmp_path, mode):
    with pytest.raises(OSError, match=r"cannot write mode .* as GRP.*quantize\(\)"):
        Image.new(mode, (4, 4)).save(tmp_path / "x.grp")


def test_cut_stream_opens_as_a_viewer_shows_it():
    width, height = 64, 48
    rng = random.Random(7)
    indices = bytes(rng.randrange(1, 256) for _ in range(width * height))
    data = tesmora.encode(indices, width, height, bytes(range(256)) * 3)
    cut = data[: len(data) // 2]
    with Image.open(io.BytesIO(cut)) as im:
        assert im.size == (width, height)
        pixels = im.tobytes()
        assert im.info["complete"] is False
    reached = tesmora.info(cut).pixel_bytes_produced
    assert 0 < reached < width * height
    assert pixels == indices[:reached] + bytes(width * height - reached)


def test_readme_command_in_a_fresh_interpreter():
    command = "import tesmora.pillow; from PIL import Image; print(Image.open('examples/sample.grp').size)"
    out = subprocess.run([sys.executable, "-c", command], cwd=ROOT, check=True, capture_output=True, text=True)
    assert out.stdout == "(317, 203)\n"
