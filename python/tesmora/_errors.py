"""The exceptions tesmora raises for files it does not read and pictures it does not write.

Their text is the library's English sentence, as Python's own exceptions are
English whatever the locale (tracebacks and logs read the same everywhere, and
code that matches them does not depend on the user); a program that shows
errors to its users gives them ``tesmora.explain(error)``, the same sentence in
the user's language.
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

    def __init__(self, status, message, filename=None, *, facts=None):
        super().__init__(status, message, filename)
        self.status = status
        self.message = message
        self.filename = filename
        self._facts = facts  # the library's numbers, for tesmora.explain()

    def _sentence(self, message, how):
        text = message if how is None else message + how
        return text if self.filename is None else f"{_display(self.filename)}: {text}"

    def __str__(self):
        return self._sentence(self.message, None)


# The keyword argument of decode() and info() that raises each limit.
_OPTIONS = {"width": "max_width", "height": "max_height", "pixels": "max_pixels", "unreached": "max_unreached_bytes"}


class DecompressionBombError(DecodeError):
    """The picture is above a limit of the call (``max_pixels``, ``max_width``
    or ``max_height``), as Pillow's ``DecompressionBombError`` guards against
    small files that declare huge pictures: nothing was allocated for it.

    ``limit`` names the limit ("width", "height", "pixels", or "unreached":
    the pixel bytes a cut stream does not reach), ``limit_value``
    is its value and ``needed`` what the picture asks of it. ``status`` is
    ``Status.LIMIT``. ``raised_by`` names what raises the limit (the keyword
    argument, e.g. ``"max_pixels="``, or the Pillow plugin's setting), which
    ``str()`` adds to the library's sentence.
    """

    __module__ = "tesmora"

    def __init__(self, status, message, filename=None, limit=None, limit_value=None, needed=None, *, facts=None):
        ValueError.__init__(self, status, message, filename, limit, limit_value, needed)
        self.status = status
        self.message = message
        self.filename = filename
        self.limit = limit
        self.limit_value = limit_value
        self.needed = needed
        self._facts = facts
        option = _OPTIONS.get(limit)
        self.raised_by = None if option is None else option + "="

    def how(self, language="en"):
        """The advice after the sentence, in "en" or "ja": which option raises the limit."""
        if self.raised_by is None:
            return None
        if language == "ja":
            return f"（{self.raised_by} で上限を上げられます）"
        return f" ({self.raised_by} raises it)"

    def __str__(self):
        return self._sentence(self.message, self.how())


class EncodeError(ValueError):
    """A picture that a GRP file cannot hold as it is: more than 256 colours
    (``status`` is ``Status.COLOURS``, ``colours`` their count) or pixels that
    are not opaque (``Status.TRANSPARENT``, ``transparent_pixels`` their
    count). ``message`` is the library's sentence.
    """

    __module__ = "tesmora"

    def __init__(self, status, message, colours=None, transparent_pixels=None, *, facts=None):
        super().__init__(status, message, colours, transparent_pixels)
        self.status = status
        self.message = message
        self.colours = colours
        self.transparent_pixels = transparent_pixels
        self._facts = facts

    def __str__(self):
        return self.message
