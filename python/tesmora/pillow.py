"""Pillow plugin for GRP images. Importing it registers the format:

    import tesmora.pillow
    from PIL import Image
    im = Image.open("title.grp")     # mode "P" with the picture's palette
    im.save("copy.grp")              # modes P, L and 1 as they are; RGB and RGBA of <= 256 colours exactly
    im.save("copy.grp", background=(255, 255, 255))   # transparency flattened onto white

Opening reads the file's first bytes and judges the picture from them (size,
palette, the limits); the rest of the file is read and decoded by tesmora
when Pillow loads the image, into memory the plugin reuses, and copied into
the image's own memory as Pillow's raw decoder copies. Besides Pillow's own
limit (``Image.MAX_IMAGE_PIXELS``, ``DecompressionBombError``), the library's
limits hold, with ``Image.MAX_IMAGE_PIXELS = None`` too: ``MAX_WIDTH``,
``MAX_HEIGHT``, ``MAX_PIXELS`` and ``MAX_UNREACHED_BYTES`` (what a cut stream
may leave unreached) of this module, the library's defaults; None lifts one.
A picture above one raises a DecompressionBombError that is Pillow's and
:class:`tesmora.DecompressionBombError` both, naming the setting that raises
it: when opening for the head's limits, and for a file of more than 4 KiB
when loading for what its stream reaches. A cut stream loads as a viewer shows it,
the missing pixels index 0, with ``im.info["complete"]`` False once loaded. A
file that is a GRP container but not a picture tesmora reads raises
:class:`tesmora.DecodeError` with the reason and the file's name.

Saving packs colours by the one policy of every Tesmora door: at most 256
distinct colours exactly, more refused with their count (``im.quantize()``
first), transparency refused with the count of pixels that are not opaque
unless ``background=`` names a colour to flatten onto.
"""

import os
import threading

from PIL import Image, ImageFile, ImagePalette

import tesmora
from tesmora import _api, _files

FORMAT = "GRP"
MIME = "image/x-grp"
_DECODER = "tesmora"
_GREY_PALETTE = bytes(level for level in range(256) for _ in range(3))

# The library's limits for every file this plugin opens; None lifts one.
MAX_WIDTH = tesmora.DEFAULT_MAX_WIDTH
MAX_HEIGHT = tesmora.DEFAULT_MAX_HEIGHT
MAX_PIXELS = tesmora.DEFAULT_MAX_PIXELS
MAX_UNREACHED_BYTES = tesmora.DEFAULT_MAX_UNREACHED_BYTES  # what a cut stream may leave unreached
_SETTINGS = {"width": "tesmora.pillow.MAX_WIDTH", "height": "tesmora.pillow.MAX_HEIGHT",
             "pixels": "tesmora.pillow.MAX_PIXELS", "unreached": "tesmora.pillow.MAX_UNREACHED_BYTES"}

# Files and pictures up to this size are read and decoded into memory each
# thread keeps for the next one (a fresh buffer costs a page fault a page, and
# an unmap when dropped); larger ones into buffers of their own, freed once
# the pixels are copied into the image.
_KEPT_SCRATCH_BYTES = 16 << 20
_scratch = threading.local()


def _accept(prefix):
    # The library decides once it sees its 2048 bytes; Pillow shows 16, enough to say no:
    # the signature must start before the first zero byte (binary formats have one within
    # 16 bytes), so only a prefix holding "SZDD" or no zero byte at all (text) may be ours.
    if tesmora.probe(prefix):
        return True
    text = bytes(prefix).split(b"\0", 1)[0]
    return b"SZDD" in text or len(text) == len(prefix)


def _set_mode(image, mode):
    # Pillow 10.1 made mode a read-only property over _mode.
    if isinstance(getattr(type(image), "mode", None), property):
        image._mode = mode
    else:
        image.mode = mode


def _limits():
    return _api._limits(MAX_WIDTH, MAX_HEIGHT, MAX_PIXELS, MAX_UNREACHED_BYTES)


class DecompressionBombError(tesmora.DecompressionBombError, Image.DecompressionBombError):
    """The library's limit met in Pillow: caught as Pillow's own DecompressionBombError
    and as tesmora's, naming the setting of this module that raises it."""


def _judged(call, filename):
    try:
        return call()
    except tesmora.DecompressionBombError as error:
        bomb = DecompressionBombError(error.status, error.message, filename or error.filename, error.limit,
                                      error.limit_value, error.needed, facts=error._facts)
        if error.limit in _SETTINGS:
            bomb.raised_by = _SETTINGS[error.limit]
        raise bomb from None
    except tesmora.DecodeError as error:
        if filename:  # Pillow's name of the file it opened, "" for a file object
            error.filename = filename
        raise


def _scratch_for(name, size):
    kept = getattr(_scratch, name, None)
    if kept is not None and len(kept) >= size:
        return memoryview(kept)[:size]
    buffer = bytearray(size)
    if size <= _KEPT_SCRATCH_BYTES:
        setattr(_scratch, name, buffer)
    return memoryview(buffer)


def _read_into_scratch(fp, needed):
    fp.seek(0, os.SEEK_END)
    size = fp.tell() if needed is None else min(fp.tell(), needed)
    fp.seek(0)
    data = _scratch_for("file", size)
    got = 0
    while got < size:
        n = fp.readinto(data[got:])
        if not n:
            break
        got += n
    return data[:got]


class GrpImageFile(ImageFile.ImageFile):
    format = FORMAT
    format_description = "GRP image (SZDD-compressed, 8-bit palettised)"

    def _open(self):
        head = self.fp.read(_files.HEAD_BYTES)
        if not tesmora.probe(head):
            raise SyntaxError("not a GRP file")
        # The verdict of the head and the limits, before the rest of the file is read.
        limits = _limits()
        # A file that goes on past its head: what its stream reaches is for load() to judge.
        judged = limits if len(head) < _files.HEAD_BYTES else limits[:3] + (_api.NO_LIMIT,)
        facts = _judged(lambda: _api._tesmora.read_info(head, *judged, False, None), self.filename)
        needed = _files.bytes_needed(facts)  # load() reads no more of the file than the picture can use
        _set_mode(self, "P")
        self._size = (facts.width, facts.height)
        self.palette = ImagePalette.raw("RGB", facts.palette)
        self.tile = [(_DECODER, (0, 0) + self._size, 0, (self, limits, needed))]

    def tobytes(self, encoder_name="raw", *args):
        # Pillow's own tobytes gathers the raw rows in 64 KiB pieces and joins them: twice
        # the memory written. The same bytes in one piece, for the common call.
        one_byte = self.mode in ("P", "L") and encoder_name == "raw" and args in ((), (self.mode,))
        if not one_byte or self.width == 0 or self.height == 0:
            return super().tobytes(encoder_name, *args)
        self.load()
        encoder = Image._getencoder(self.mode, "raw", (self.mode,))
        encoder.setimage(self.im, (0, 0) + self.size)
        _, status, data = encoder.encode(self.width * self.height)
        if status != 1:  # an encoder error: Pillow's way says which
            return super().tobytes(encoder_name, *args)
        return data


class _GrpDecoder(ImageFile.PyDecoder):
    _pulls_fd = True

    def decode(self, buffer):
        image, limits, needed = self.args
        data = _read_into_scratch(self.fd, needed)
        width, height = image.size
        out = _scratch_for("pixels", width * height)
        facts = _judged(lambda: _api._tesmora.decode_into(data, "P", *limits, None, out), image.filename)
        data.release()
        image.info["complete"] = facts.complete
        # Copied into the image's own memory, row by row, as Pillow's raw decoder copies.
        self.im.paste(Image.frombuffer("P", image.size, out, "raw", "P", 0, 1).im, (0, 0) + image.size)
        return -1, 0


def _palette_of(im):
    palette = bytes(im.getpalette() or b"")[: tesmora.PALETTE_BYTES]
    return palette.ljust(tesmora.PALETTE_BYTES, b"\0")


def _save(im, fp, filename):
    background = im.encoderinfo.get("background")
    # Transparency in any form goes through the one policy: refused, or flattened onto background.
    if "transparency" in im.info or im.mode in ("LA", "La", "PA", "RGBa"):
        im = im.convert("RGBA")
    elif im.mode == "1":
        im = im.convert("L")
    if im.mode == "P":
        data = tesmora.encode(im.tobytes(), im.width, im.height, _palette_of(im))
    elif im.mode == "L":
        data = tesmora.encode(im.tobytes(), im.width, im.height, _GREY_PALETTE)
    elif im.mode in ("RGB", "RGBA"):
        try:
            data = tesmora.encode(im.tobytes(), im.width, im.height, mode=im.mode, background=background)
        except tesmora.EncodeError as error:
            hint = ("; im.quantize(256) picks a palette" if error.status == tesmora.Status.COLOURS
                    else "; save(..., background=(255, 255, 255)) flattens onto white")
            raise tesmora.EncodeError(error.status, error.message + hint, error.colours,
                                      error.transparent_pixels, facts=error._facts) from None
    else:
        raise OSError(
            f"cannot write mode {im.mode} as GRP: a GRP file holds 8-bit palette indices; "
            f"convert the image with im.convert('RGB') or im.quantize() first"
        )
    fp.write(data)


# After Pillow's common formats (BMP, GIF, JPEG, PPM, PNG), which thus never meet our _open.
Image.preinit()
Image.register_open(FORMAT, GrpImageFile, _accept)
Image.register_decoder(_DECODER, _GrpDecoder)
Image.register_save(FORMAT, _save)
Image.register_extension(FORMAT, ".grp")
Image.register_mime(FORMAT, MIME)
