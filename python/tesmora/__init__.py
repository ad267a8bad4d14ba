"""GRP images (SZDD-compressed 8-bit palettised pictures) for Python.

A module over libtesmora, the library behind the Susie plug-in and the
tesmora tool: the same verdict on every file, in the same words (English in
the exceptions, as Python's own are; tesmora.explain(error) gives the
sentence in the user's language, Japanese included).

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
    DEFAULT_MAX_UNREACHED_BYTES,
    DEFAULT_MAX_WIDTH,
    PALETTE_BYTES,
    PROBE_BYTES,
    Info,
    Picture,
    Status,
    __version__,
)
from tesmora._errors import DecodeError, DecompressionBombError, EncodeError
from tesmora._api import decode, encode, explain, info, probe

__all__ = [
    "DEFAULT_MAX_HEIGHT",
    "DEFAULT_MAX_PIXELS",
    "DEFAULT_MAX_UNREACHED_BYTES",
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
    "explain",
    "info",
    "probe",
]
