import enum
import os
from typing import Literal, Optional, Tuple, Union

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
    LIMIT = 14
    COLOURS = 15
    TRANSPARENT = 16

DEFAULT_MAX_WIDTH: int
DEFAULT_MAX_HEIGHT: int
DEFAULT_MAX_PIXELS: int
DEFAULT_MAX_UNREACHED_BYTES: int

class DecodeError(ValueError):
    status: Status
    message: str
    filename: Optional[Union[str, bytes]]
    def __init__(self, status: Status, message: str, filename: Optional[Union[str, bytes]] = None,
                 *, facts: Optional[Info] = None) -> None: ...

class DecompressionBombError(DecodeError):
    limit: Literal["width", "height", "pixels", "unreached"]
    limit_value: int
    needed: int
    raised_by: Optional[str]
    def __init__(self, status: Status, message: str, filename: Optional[Union[str, bytes]] = None,
                 limit: Optional[str] = None, limit_value: Optional[int] = None, needed: Optional[int] = None,
                 *, facts: Optional[Info] = None) -> None: ...
    def how(self, language: str = "en") -> Optional[str]: ...

class EncodeError(ValueError):
    status: Status
    message: str
    colours: Optional[int]
    transparent_pixels: Optional[int]
    def __init__(self, status: Status, message: str, colours: Optional[int] = None,
                 transparent_pixels: Optional[int] = None, *, facts: Optional[Info] = None) -> None: ...

class Info:
    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...
    @property
    def expanded_length(self) -> int: ...
    @property
    def complete(self) -> Optional[bool]: ...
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
def info(data_or_path: _DataOrPath, *, max_pixels: Optional[int] = ..., max_width: Optional[int] = ...,
         max_height: Optional[int] = ..., max_unreached_bytes: Optional[int] = ..., count: bool = True) -> Info: ...
def decode(data_or_path: _DataOrPath, mode: Literal["P", "RGB", "RGBA"] = "P", *, max_pixels: Optional[int] = ...,
           max_width: Optional[int] = ..., max_height: Optional[int] = ...,
           max_unreached_bytes: Optional[int] = ...) -> Picture: ...
def encode(pixels: _Data, width: int, height: int, palette: Optional[_Data] = None, *,
           mode: Literal["P", "RGB", "RGBA"] = "P",
           background: Union[None, int, Tuple[int, int, int]] = None) -> bytes: ...

def explain(status_or_error: Union[Status, int, DecodeError, EncodeError], language: Optional[str] = None) -> str: ...
