"""Read and write ZYK particle files as NumPy structured arrays, in pure Python.

    import zykio
    p = zykio.read("out.zyk")           # one field per channel, in table order
    p["Position"]                       # shape (N, 3), float32
    cols = zykio.read("out.zyk", columns=True)  # each channel its own contiguous array
    zykio.read("out.zyk", channels=["Position"])  # that channel alone, no whole records
    with zykio.open("out.zyk") as f:    # streaming: one block in memory at a time
        f.count, f.channels, f.dtype
        for block in f.blocks(1 << 16):
            ...
    zykio.write("new.zyk", p)
    zykio.write("new.zyk", {"Position": pos, "Color": (rgb, "float16"), "ID": ids})
    with zykio.create("big.zyk", [("Position", "float32", 3), ("ID", "uint16", 1)]) as w:
        w.write(block)
    seq = zykio.sequence("out.####.zyk")
    for frame, p in seq.read_ahead(threads=4):  # the next frames read on 4 threads meanwhile
        ...

A malformed file raises ZykError (a ValueError) "<file>: <what is wrong>", in the words of
the C++ library's reader; a file that cannot be opened raises OSError (NotRegularFileError,
never opening it, for a FIFO, a folder or a device).
"""

from ._format import Channel, ZykError
from ._read_ahead import ReadAhead
from ._reader import Reader, open, read
from ._regular_file import NotRegularFileError
from ._sequence import (Sequence, is_pattern, names_one_file, pattern_of, sequence,
                        why_no_pattern, without_frame_field)
from ._types import NAMES as TYPES
from ._types import convert
from ._writer import Writer, create, write

__version__ = "1.0.0"

# Not "open": a star import would hide the built-in open.
__all__ = ["Channel", "NotRegularFileError", "ReadAhead", "Reader", "TYPES", "Writer", "ZykError",
           "convert", "create", "is_pattern", "names_one_file", "pattern_of", "read", "sequence",
           "why_no_pattern", "without_frame_field", "write"]
