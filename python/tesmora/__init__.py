"""GRP images (SZDD-compressed 8-bit palettised pictures) for Python.

A module over libtesmora, the library behind the Susie plug-in and the
tesmora tool: the same verdict on every file, in the same words.

    import numpy, tesmora
    picture = tesmora.decode("title.grp")        # or bytes; mode "RGB"/"RGBA" for colours
    indices = numpy.asarray(picture)             # (height, width) uint8, no copy
    data = tesmora.encode(indices, picture.width, picture.height, picture.palette)

Importing tesmora.pillow lets Pillow open and save GRP files.
"""

from tesmora._errors import DecodeError
from tesmora._tesmora import (
    PALETTE_BYTES,
    PROBE_BYTES,
    Info,
    Picture,
    Status,
    __version__,
    decode,
    encode,
    info,
    probe,
)

__all__ = [
    "DecodeError",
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
