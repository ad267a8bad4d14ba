"""The exceptions tesmora raises for files it does not read and pictures it does not write.

Their text is the library's English sentence, as Python's own exceptions are
English whatever the locale; a program that shows errors to its users in
another language maps ``status`` (and the numbers each exception carries) to
its own words.
"""

import os


def _display(filename):
    return os.fsdecode(filename)


class DecodeError(ValueError):
    """The data is not a GRP picture tesmora reads.

    ``status`` is a :class:`tesmora.Status` naming the reason, ``message`` the
    library's one-line sentence with the numbers it found (the same words the
    Susie plug-in and the tesmora tool give), ``filename`` the file's name as
    it was given, or None for bytes. ``str()`` is the sentence, after the file
    name when there is one.
    """

    __module__ = "tesmora"

    def __init__(self, status, message, filename=None):
        super().__init__(status, message, filename)
        self.status = status
        self.message = message
        self.filename = filename

    def __str__(self):
        if self.filename is None:
            return self.message
        return f"{_display(self.filename)}: {self.message}"


class DecompressionBombError(DecodeError):
    """The picture is above a limit of the call (``max_pixels``, ``max_width``
    or ``max_height``), as Pillow's ``DecompressionBombError`` guards against
    small files that declare huge pictures: nothing was allocated for it.

    ``limit`` names the limit ("width", "height" or "pixels"), ``limit_value``
    is its value and ``needed`` what the picture asks of it. ``status`` is
    ``Status.LIMIT``.
    """

    __module__ = "tesmora"

    def __init__(self, status, message, filename=None, limit=None, limit_value=None, needed=None):
        ValueError.__init__(self, status, message, filename, limit, limit_value, needed)
        self.status = status
        self.message = message
        self.filename = filename
        self.limit = limit
        self.limit_value = limit_value
        self.needed = needed


class EncodeError(ValueError):
    """A picture that a GRP file cannot hold as it is: more than 256 colours
    (``status`` is ``Status.COLOURS``, ``colours`` their count) or pixels that
    are not opaque (``Status.TRANSPARENT``, ``transparent_pixels`` their
    count). ``message`` is the library's sentence.
    """

    __module__ = "tesmora"

    def __init__(self, status, message, colours=None, transparent_pixels=None):
        super().__init__(status, message, colours, transparent_pixels)
        self.status = status
        self.message = message
        self.colours = colours
        self.transparent_pixels = transparent_pixels

    def __str__(self):
        return self.message
