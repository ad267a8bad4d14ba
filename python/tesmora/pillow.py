"""Pillow plugin for GRP images. Importing it registers the format:

    import tesmora.pillow
    from PIL import Image
    im = Image.open("title.grp")     # mode "P" with the picture's palette
    im.save("copy.grp")              # modes "P" and "L"; quantize() other modes first

Opening reads the file's facts only (size, palette, whether the stream is
whole); the pixels are decoded by tesmora when Pillow loads the image. A cut
stream opens as a viewer shows it, the missing pixels index 0, with
``im.info["complete"]`` False. A file that is a GRP container but not a
picture tesmora reads raises :class:`tesmora.DecodeError` with the reason.
"""

from PIL import Image, ImageFile, ImagePalette

import tesmora

FORMAT = "GRP"
MIME = "image/x-grp"
_PENDING = "tesmora"  # the tile that marks pixels not yet decoded
_GREY_PALETTE = bytes(level for level in range(256) for _ in range(3))


def _accept(prefix):
    # Pillow shows 16 bytes; the container may start up to 2048 bytes in, so _open decides.
    return True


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
        head = self.fp.read(tesmora.PROBE_BYTES)
        if not tesmora.probe(head):
            raise SyntaxError("not a GRP file")
        facts = tesmora.info(head + self.fp.read())
        _set_mode(self, "P")
        self._size = (facts.width, facts.height)
        self.palette = ImagePalette.raw("RGB", facts.palette)
        self.info["complete"] = facts.complete
        self.tile = [(_PENDING, (0, 0) + self._size, 0, None)]

    def load(self):
        if self.tile:
            self.fp.seek(0)
            picture = tesmora.decode(self.fp.read(), "P")
            if (picture.width, picture.height) != self.size:
                raise OSError("the GRP file changed after it was opened")
            # The image maps the picture's own memory, as Pillow maps raw files: no copy.
            # Read-only like those, so Pillow copies it before the first change.
            self.im = Image.frombuffer("P", self.size, picture, "raw", "P", 0, 1).im
            self.readonly = 1
            self.tile = []
            if getattr(self, "_exclusive_fp", False) and self._close_exclusive_fp_after_loading:
                self.fp.close()
            self.fp = None
        return super().load()


def _save(im, fp, filename):
    if im.mode == "P":
        palette = bytes(im.getpalette() or b"")[: tesmora.PALETTE_BYTES]
        palette = palette.ljust(tesmora.PALETTE_BYTES, b"\0")
    elif im.mode == "L":
        palette = _GREY_PALETTE
    else:
        raise OSError(
            f"cannot write mode {im.mode} as GRP: a GRP file holds 8-bit palette indices; "
            f"convert the image with im.quantize() (or im.convert('L') for grey) first"
        )
    fp.write(tesmora.encode(im.tobytes(), im.width, im.height, palette))


Image.register_open(FORMAT, GrpImageFile, _accept)
Image.register_save(FORMAT, _save)
Image.register_extension(FORMAT, ".grp")
Image.register_mime(FORMAT, MIME)
