"""Reading a GRP file given by name: the first bytes judge before the rest is read."""

import errno
import os
import stat

from tesmora import _tesmora

# The library's count of the first bytes that settle whether a file holds a
# container: a file the probe refuses has its whole verdict in these bytes.
VERDICT_BYTES = _tesmora.VERDICT_BYTES

_KINDS = ((stat.S_ISDIR, "a directory"), (stat.S_ISFIFO, "a FIFO"), (stat.S_ISCHR, "a character device"),
          (stat.S_ISBLK, "a block device"), (stat.S_ISSOCK, "a socket"))


def _refuse_special(mode, path):
    for test, kind in _KINDS:
        if test(mode):
            code = errno.EISDIR if kind == "a directory" else errno.EINVAL
            raise OSError(code, f"{kind}, not a file: tesmora reads regular files only", path)
    if not stat.S_ISREG(mode):
        raise OSError(errno.EINVAL, "not a regular file: tesmora reads regular files only", path)


def read_for_verdict(path):
    """The bytes that decide about the file at path: all of it when its first
    bytes look like a GRP file, else only those first bytes, which hold the
    library's verdict. OSError for a file that cannot be read or is not a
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
        while len(head) < VERDICT_BYTES:
            chunk = f.read(VERDICT_BYTES - len(head))
            if not chunk:
                return head
            head += chunk
        if not _tesmora.probe(head):
            return head
        # One read of the whole file, sized by the file itself.
        f.seek(0)
        return f.readall()
