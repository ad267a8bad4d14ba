"""The exception tesmora raises for bytes that are not a picture it reads."""


class DecodeError(ValueError):
    """The data is not a GRP picture tesmora can read.

    ``status`` is a :class:`tesmora.Status` naming the reason, ``message`` the
    library's one-line sentence with the numbers it found (the same words the
    Susie plug-in and the tesmora tool give).
    """

    __module__ = "tesmora"

    def __init__(self, status, message):
        super().__init__(status, message)
        self.status = status
        self.message = message

    def __str__(self):
        return self.message
