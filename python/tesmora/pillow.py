"""Pillow plugin for GRP images. Importing it registers the format:

    import tesmora.pillow
    from PIL import Image
    im = Image.open("title.grp")     # mode "P" with the picture's palette
    im.save("copy.grp")              # modes P, L and 1 as they are; RGB and RGBA of <= 256 colours exactly
    im.save("copy.grp", background=(255, 255, 255))   # transparency flattened onto white

Opening reads the file once and judges it from its first bytes (size,
palette); the pixels are decoded by tesmora when Pillow loads the image,
straight into the memory the image then uses. Pillow's own limit
(``Image.MAX_IMAGE_PIXELS``, ``DecompressionBombError``) guards against small
files declaring huge pictures, as for every format it opens. A cut stream
loads as a viewer shows it, the missing pixels index 0, with
``im.info["complete"]`` False once loaded. A file that is a GRP container but
not a picture tesmora reads raises :class:`tesmora.DecodeError` with the
reason and the file's name.

Saving packs colours by the one policy of every Tesmora door: at most 256
distinct colours exactly, more refused with their count (``im.quantize()``
first), transparency refused with the count of pixels that are not opaque
unless ``background=`` names a colour to flatten onto.
"""

import os

from PIL import Image, ImageFile, ImagePalette

import tesmora
from tesmora import _api

FORMAT = "GRP"
MIME = "image/x-grp"
_PENDING = "tesmora"  # the tile that marks pixels not yet decoded
_GREY_PALETTE = bytes(level for level in range(256) for _ in range(3))
# Pillow's own MAX_IMAGE_PIXELS check runs on the size _open gives: no size limit of ours.
# The head is read with none at all; the decode keeps the library's limit on the
# pixels a cut stream leaves unreached, which Pillow has no check for.
_NO_LIMITS = {"max_pixels": None, "max_width": None, "max_height": None}
_HEAD_LIMITS = {**_NO_LIMITS, "max_unreached": None}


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


class GrpImageFile(ImageFile.ImageFile):
    format = FORMAT
    format_description = "GRP image (SZDD-compressed, 8-bit palettised)"

    def _open(self):
        if not tesmora.probe(self.fp.read(tesmora.PROBE_BYTES)):
            raise SyntaxError("not a GRP file")
        # The file's one read, sized: a buffered read() to the end gathers it piece by piece.
        # load() decodes these very bytes.
        self.fp.seek(0, os.SEEK_END)
        size = self.fp.tell()
        self.fp.seek(0)
        self._grp = self.fp.read(size)
        facts = self._judged(lambda: _api.info(self._grp, count=False, **_HEAD_LIMITS))
        _set_mode(self, "P")
        self._size = (facts.width, facts.height)
        self.palette = ImagePalette.raw("RGB", facts.palette)
        self.tile = [(_PENDING, (0, 0) + self._size, 0, None)]

    def _judged(self, call):
        try:
            return call()
        except tesmora.DecodeError as error:
            if self.filename:  # Pillow's name of the file it opened, "" for a file object
                error.filename = self.filename
            raise

    def load(self):
        if self.tile:
            picture = self._judged(lambda: _api.decode(self._grp, "P", **_NO_LIMITS))
            self._grp = None
            # The image maps the decoded picture's own memory, as Pillow maps raw files: no copy.
            # Read-only like those, so Pillow copies it before the first change.
            self.im = Image.frombuffer("P", self.size, picture, "raw", "P", 0, 1).im
            self.readonly = 1
            self.info["complete"] = picture.complete
            self.tile = []
            if getattr(self, "_exclusive_fp", False) and self._close_exclusive_fp_after_loading:
                self.fp.close()
            self.fp = None
        return super().load()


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
                                      error.transparent_pixels) from None
    else:
        raise OSError(
            f"cannot write mode {im.mode} as GRP: a GRP file holds 8-bit palette indices; "
            f"convert the image with im.convert('RGB') or im.quantize() first"
        )
    fp.write(data)


# After Pillow's common formats (BMP, GIF, JPEG, PPM, PNG), which thus never meet our _open.
Image.preinit()
Image.register_open(FORMAT, GrpImageFile, _accept)
Image.register_save(FORMAT, _save)
Image.register_extension(FORMAT, ".grp")
Image.register_mime(FORMAT, MIME)
