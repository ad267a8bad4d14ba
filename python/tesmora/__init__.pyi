import enum
import os
from typing import Literal, Union

_Data = Union[bytes, bytearray, memoryview]
_DataOrPath = Union[bytes, bytearray, memoryview, str, os.PathLike[str], os.PathLike[bytes]]

__version__: str
PROBE_BYTES: int
PALETTE_BYTES: int

class Status(enum.IntEnum):
    OK = 0
    NO_CONTAINER = 1
    NOT_GRP = 2
    IMAGE_TOO_SHORT = 3
    HEAD_CUT = 4
    DEPTH = 5
    DIMENSIONS = 6
    SIZE_OVERFLOW = 7
    PIXELS_EXCEED = 8
    NO_MEMORY = 9
    ARGUMENT = 10
    STRIDE = 11
    BUFFER_SIZE = 12
    TOO_LARGE = 13

class DecodeError(ValueError):
    status: Status
    message: str
    def __init__(self, status: Status, message: str) -> None: ...

class Info:
    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...
    @property
    def expanded_length(self) -> int: ...
    @property
    def complete(self) -> bool: ...
    @property
    def pixel_bytes(self) -> int: ...
    @property
    def pixel_bytes_produced(self) -> int: ...
    @property
    def palette(self) -> bytes: ...

class Picture:
    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...
    @property
    def mode(self) -> Literal["P", "RGB", "RGBA"]: ...
    @property
    def palette(self) -> bytes: ...
    @property
    def complete(self) -> bool: ...
    @property
    def info(self) -> Info: ...
    @property
    def pixels(self) -> memoryview: ...
    def tobytes(self) -> bytes: ...
    def __buffer__(self, flags: int, /) -> memoryview: ...

def probe(data: _Data) -> bool: ...
def info(data_or_path: _DataOrPath) -> Info: ...
def decode(data_or_path: _DataOrPath, mode: Literal["P", "RGB", "RGBA"] = "P") -> Picture: ...
def encode(indices: _Data, width: int, height: int, palette: _Data) -> bytes: ...
