"""The functions of the package: files read by name, limits checked, the library called."""

import os

from tesmora import _tesmora
from tesmora._errors import DecodeError, DecompressionBombError, EncodeError
from tesmora._files import read_for_verdict
from tesmora._tesmora import (DEFAULT_MAX_HEIGHT, DEFAULT_MAX_PIXELS, DEFAULT_MAX_UNREACHED_BYTES, DEFAULT_MAX_WIDTH,
                              NO_LIMIT)


def _is_path(data_or_path):
    return isinstance(data_or_path, (str, os.PathLike))


def _source(data_or_path, limits):
    """(bytes-like, filename or None)."""
    if _is_path(data_or_path):
        path = os.fspath(data_or_path)
        return read_for_verdict(path, limits), path
    return data_or_path, None


def _limit(name, value):
    if value is None:
        return NO_LIMIT
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an int or None, not {type(value).__name__}")
    if value < 1:
        raise ValueError(f"{name} must be at least 1, or None for no limit, not {value}")
    return min(value, NO_LIMIT)


def _limits(max_width, max_height, max_pixels, max_unreached_bytes=DEFAULT_MAX_UNREACHED_BYTES):
    return (_limit("max_width", max_width), _limit("max_height", max_height), _limit("max_pixels", max_pixels),
            _limit("max_unreached_bytes", max_unreached_bytes))


def probe(data):
    """Whether the first bytes of data look like a GRP file: an SZDD signature
    among the first 2048 bytes and the letters GRP at the start of its stream.
    Reads at most PROBE_BYTES bytes; data is any bytes-like object.
    """
    return _tesmora.probe(data)


def info(data_or_path, *, max_pixels=DEFAULT_MAX_PIXELS, max_width=DEFAULT_MAX_WIDTH, max_height=DEFAULT_MAX_HEIGHT,
         max_unreached_bytes=DEFAULT_MAX_UNREACHED_BYTES, count=True):
    """The facts of a GRP file, as an Info: judged as decode() judges it,
    without producing pixels. data_or_path is bytes, bytearray, memoryview
    (or another contiguous buffer) holding the file, or a str or os.PathLike
    naming it; a named file is read whole only when its first 2048 bytes look
    like a GRP file and its head is within the limits.
    With count=True the stream is followed to count the pixels it really
    gives (Info.complete); count=False judges from the first bytes alone, in
    microseconds, and complete is None.
    The limits are as for decode().
    Raises DecompressionBombError above a limit, DecodeError with the reason
    when the file is not a picture, OSError when the file cannot be read or is
    not a regular file, TypeError for any other argument.
    """
    limits = _limits(max_width, max_height, max_pixels, max_unreached_bytes)
    data, filename = _source(data_or_path, limits)
    return _tesmora.read_info(data, *limits, bool(count), filename)


def decode(data_or_path, mode="P", *, max_pixels=DEFAULT_MAX_PIXELS, max_width=DEFAULT_MAX_WIDTH,
           max_height=DEFAULT_MAX_HEIGHT, max_unreached_bytes=DEFAULT_MAX_UNREACHED_BYTES):
    """Decodes a whole GRP file into a Picture: palette indices for mode "P",
    colours for "RGB" and "RGBA". data_or_path is as for info(). A cut stream
    decodes, with complete False and index 0 where it ends. The GIL is
    released while decoding, so threads decode in parallel; bytes other than a
    bytes object are copied once first, so a buffer changed meanwhile cannot
    make the verdict and the decode disagree.
    Limits, as Pillow's MAX_IMAGE_PIXELS: a picture wider than max_width,
    higher than max_height or of more than max_pixels pixels is refused with
    DecompressionBombError before anything is allocated for it (and, for a
    named file, before more than its first bytes are read). The defaults
    are the library's (32768, 32768 and 178956970 pixels, Pillow's own
    threshold); None lifts a limit. The pixel limit bounds the memory a call
    takes: at most 4 bytes a pixel. A cut stream may leave at most
    max_unreached_bytes pixel bytes unreached (64 MiB by default), so a small
    file cannot make the call allocate a large picture: judged from the
    count, or with info(count=False) from the most the file's bytes can give.
    Raises DecompressionBombError, DecodeError, OSError or TypeError as info()
    does, MemoryError when the pixels cannot be held, and ValueError for an
    unknown mode.
    """
    limits = _limits(max_width, max_height, max_pixels, max_unreached_bytes)
    data, filename = _source(data_or_path, limits)
    return _tesmora.decode(data, mode, *limits, filename)


def _background(value):
    if value is None:
        return -1
    if isinstance(value, int) and not isinstance(value, bool) and 0 <= value <= 0xFFFFFF:
        return value
    if isinstance(value, (tuple, list)) and len(value) in (3, 4) and all(
            isinstance(c, int) and not isinstance(c, bool) and 0 <= c <= 255 for c in value):
        return (value[0] << 16) | (value[1] << 8) | value[2]
    raise ValueError(f"background must be (red, green, blue) of 0 to 255 or 0xRRGGBB, not {value!r}")


def encode(pixels, width, height, palette=None, *, mode="P", background=None):
    """Writes a GRP file, returned as bytes. pixels holds width x height pixels,
    top row first, as any bytes-like object (e.g. a C-contiguous numpy uint8
    array):
    - mode "P": palette indices, one byte each, with palette the 768 bytes of
      red, green, blue for 256 entries;
    - mode "RGB" or "RGBA" (3 or 4 bytes a pixel, no palette): packed exactly
      as every Tesmora door packs colours: each distinct colour one palette
      entry, in the order the colours first appear. More than 256 colours are
      refused (EncodeError with their count: quantise first, e.g. Pillow's
      Image.quantize()); pixels that are not opaque are refused (EncodeError
      with their count) unless background names a colour, (red, green, blue)
      or 0xRRGGBB, to blend them onto.
    The file expands with any SZDD expander and decodes to the same indices
    and palette. The GIL is released while encoding.
    Raises EncodeError, ValueError for a wrong length or a picture too large
    for a GRP file, MemoryError, TypeError for arguments that are not
    bytes-like.
    """
    if mode == "P":
        if palette is None:
            raise TypeError("encode() in mode 'P' needs the palette: 768 bytes of red, green, blue")
        if background is not None:
            raise ValueError("background is for mode 'RGB' or 'RGBA': palette indices have no transparency")
        return _tesmora.encode(pixels, width, height, palette)
    if palette is not None:
        raise ValueError(f"mode {mode!r} packs its own palette: pass palette=None")
    return _tesmora.encode_colours(pixels, width, height, mode, _background(background))


def _user_language():
    """The language gettext would speak: LANGUAGE, LC_ALL, LC_MESSAGES, LANG."""
    for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
        value = os.environ.get(name)
        if value:
            return value.split(":")[0]
    return None


def _language_of(tag):
    """"ja" for a Japanese tag or locale name, else "en"."""
    return "ja" if tag and tag.replace("-", "_").split("_")[0].split(".")[0].split("@")[0].lower() == "ja" else "en"


def explain(status_or_error, language=None):
    """The library's sentence for a Status, or for an exception tesmora raised
    (with its numbers, its file name and the option that raises a limit), in
    the user's language: ``language`` is a locale name or language tag ("ja",
    "ja_JP.UTF-8", "en"); None takes it from the environment as gettext does
    (LANGUAGE, LC_ALL, LC_MESSAGES, LANG). Languages the library has no words
    for give English. The exceptions' own str() stays English, as Python's do.
    """
    tag = _user_language() if language is None else language
    if isinstance(status_or_error, (DecodeError, EncodeError)):
        error = status_or_error
        text = _tesmora.explain(int(error.status), error._facts, tag)
        if isinstance(error, DecodeError):
            how = error.how(_language_of(tag)) if isinstance(error, DecompressionBombError) else None
            return error._sentence(text, how)
        return text
    if isinstance(status_or_error, bool) or not isinstance(status_or_error, int):
        raise TypeError(f"explain() takes a tesmora.Status or a tesmora error, not {type(status_or_error).__name__}")
    return _tesmora.explain(int(_tesmora.Status(status_or_error)), None, tag)
