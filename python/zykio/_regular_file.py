"""Opening a file to read it only when it is a regular file.

Opening a FIFO blocks until something writes to it, and a device or a folder is no ZYK file:
such a path is refused without being opened. The path is checked with os.stat first, then
opened non-blocking and checked again on the opened descriptor, so that a FIFO put in its
place between the two can neither block the open nor be read.
"""

import builtins
import os
import stat

# O_NONBLOCK: an open of a FIFO returns at once; it changes nothing for a regular file.
_FLAGS = os.O_RDONLY | getattr(os, "O_BINARY", 0) | getattr(os, "O_NONBLOCK", 0)


class NotRegularFileError(OSError):
    """A path that exists but is not a regular file (a folder, a FIFO, a device).

    str() is "PATH: not a regular file", or "PATH: not a regular file (frame F)" for a frame
    of a sequence; filename is the path, frame the frame number or None.
    """

    def __init__(self, path, frame=None):
        message = "%s: not a regular file" % path
        if frame is not None:
            message += " (frame %d)" % frame
        super().__init__(None, message, path)
        self.frame = frame

    def __str__(self):
        return self.strerror


def is_regular(path):
    """Whether `path` is a regular file (a link to one counts); False when it is missing."""
    try:
        return stat.S_ISREG(os.stat(path).st_mode)
    except (OSError, ValueError):
        return False


def open_regular(path):
    """`path` opened for reading in binary, as builtins.open(path, "rb") opens it; raises
    NotRegularFileError for anything but a regular file, and OSError as open does."""
    name = os.fsdecode(os.fspath(path))
    if not stat.S_ISREG(os.stat(path).st_mode):
        raise NotRegularFileError(name)
    descriptor = os.open(path, _FLAGS)
    try:
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            raise NotRegularFileError(name)
        return builtins.open(descriptor, "rb")
    except BaseException:
        os.close(descriptor)
        raise
