"""Reading a GRP file given by name: the first bytes judge before the rest is read."""

import errno
import os
import stat

from tesmora import _tesmora
from tesmora._errors import DecodeError

# The signature may start anywhere in the first PROBE_BYTES, and the stream
# of the image head behind its container header takes at most a flag byte for
# every 8 literals: these bytes hold the verdict of the probe and of the head.
HEAD_BYTES = 4096

_S = _tesmora.Status
# Refusals the head decides whatever follows it; a cut head (HEAD_CUT) or a
# limit on what the stream reaches depend on the rest of the file.
_DECIDED_BY_HEAD = {_S.NOT_GRP, _S.IMAGE_TOO_SHORT, _S.DEPTH, _S.DIMENSIONS, _S.SIZE_OVERFLOW, _S.PIXELS_EXCEED,
                    _S.NO_MEMORY}
_HEAD_LIMITS = {"width", "height", "pixels"}


def decided_by_head(error):
    """Whether a refusal of a file's first HEAD_BYTES is the whole file's."""
    if error.status == _S.LIMIT:
        return getattr(error, "limit", None) in _HEAD_LIMITS
    return error.status in _DECIDED_BY_HEAD


def judge_head(head, limits, filename):
    """Raises the refusal the head decides (limits as _tesmora takes them); else returns the
    head's facts, the bound on what the stream reaches left to the whole file (None when the
    head alone does not give them)."""
    try:
        return _tesmora.read_info(head, *limits, False, filename)
    except DecodeError as error:
        if decided_by_head(error):
            raise
    try:
        return _tesmora.read_info(head, *limits[:3], _tesmora.NO_LIMIT, False, filename)
    except DecodeError:
        return None


def bytes_needed(facts):
    """The most bytes of the file a decode of the picture `facts` describes reads, or None."""
    return None if facts is None else _tesmora.stream_bound(facts)

_KINDS = ((stat.S_ISDIR, "a directory"), (stat.S_ISFIFO, "a FIFO"), (stat.S_ISCHR, "a character device"),
          (stat.S_ISBLK, "a block device"), (stat.S_ISSOCK, "a socket"))


def _refuse_special(mode, path):
    for test, kind in _KINDS:
        if test(mode):
            code = errno.EISDIR if kind == "a directory" else errno.EINVAL
            raise OSError(code, f"{kind}, not a file: tesmora reads regular files only", path)
    if not stat.S_ISREG(mode):
        raise OSError(errno.EINVAL, "not a regular file: tesmora reads regular files only", path)


def read_for_verdict(path, limits):
    """The bytes that decide about the file at path: all of it (or as much as
    its picture can use) when its first bytes look like a GRP file whose head is within `limits` (max width,
    height, pixels as _tesmora takes them), else only those first bytes, which
    hold the library's verdict; a head above a limit raises its
    DecompressionBombError before the rest is read. OSError for a file that cannot be read or is not a
    regular file (a FIFO, a device or a directory is refused before any read)."""
    # Non-blocking, so a FIFO without a writer is refused instead of waiting for one.
    flags = os.O_RDONLY | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_BINARY", 0) | getattr(os, "O_CLOEXEC", 0)
    fd = os.open(path, flags)
    try:
        _refuse_special(os.fstat(fd).st_mode, path)
    except BaseException:
        os.close(fd)
        raise
    with open(fd, "rb", buffering=0) as f:
        head = b""
        while len(head) < HEAD_BYTES:
            chunk = f.read(HEAD_BYTES - len(head))
            if not chunk:
                return head
            head += chunk
        if not _tesmora.probe(head):
            return head
        needed = bytes_needed(judge_head(head, limits, path))
        # One read of the whole file, or of what the picture can use of it.
        f.seek(0)
        if needed is None:
            return f.readall()
        chunks, left = [], needed
        while left > 0:
            chunk = f.read(left)  # one read for a regular file below 2 GiB
            if not chunk:
                break
            chunks.append(chunk)
            left -= len(chunk)
        return chunks[0] if len(chunks) == 1 else b"".join(chunks)
