"""GRP images (SZDD-compressed 8-bit palettised pictures) for Python.

A module over libtesmora, the library behind the Susie plug-in and the
tesmora tool: the same verdict on every file, in the same words (English, as
Python's own exceptions are; Status names the reason for a program that
speaks to its users in another language).

    import numpy, tesmora
    picture = tesmora.decode("title.grp")        # or bytes; mode "RGB"/"RGBA" for colours
    indices = numpy.asarray(picture)             # (height, width) uint8, no copy
    data = tesmora.encode(indices, picture.width, picture.height, picture.palette)
    data = tesmora.encode(rgb, width, height, mode="RGB")   # <= 256 colours, packed exactly

Importing tesmora.pillow lets Pillow open and save GRP files.
"""

from tesmora._tesmora import (  # noqa: I001 (the extension first: the rest imports from it)
    DEFAULT_MAX_HEIGHT,
    DEFAULT_MAX_PIXELS,
    DEFAULT_MAX_UNREACHED,
    DEFAULT_MAX_WIDTH,
    PALETTE_BYTES,
    PROBE_BYTES,
    Info,
    Picture,
    Status,
    __version__,
)
from tesmora._errors import DecodeError, DecompressionBombError, EncodeError
from tesmora._api import decode, encode, info, probe

__all__ = [
    "DEFAULT_MAX_HEIGHT",
    "DEFAULT_MAX_PIXELS",
    "DEFAULT_MAX_UNREACHED",
    "DEFAULT_MAX_WIDTH",
    "DecodeError",
    "DecompressionBombError",
    "EncodeError",
    "Info",
    "PALETTE_BYTES",
    "PROBE_BYTES",
    "Picture",
    "Status",
    "__version__",
    "decode",
    "encode",
    "info",
    "probe",
]
