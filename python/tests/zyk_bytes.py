"""ZYK files built byte by byte for the tests, independently of the package's writer."""

import struct
import zlib

import numpy as np

CODES = {"int16": 0, "int32": 1, "int64": 2, "float16": 3, "float32": 4, "float64": 5,
         "uint16": 6, "uint32": 7, "uint64": 8, "int8": 9, "uint8": 10}
SIZES = {"int16": 2, "int32": 4, "int64": 8, "float16": 2, "float32": 4, "float64": 8,
         "uint16": 2, "uint32": 4, "uint64": 8, "int8": 1, "uint8": 1}


def header(count, entries):
    """Header and channel table; entries are (name bytes, code, arity, offset)."""
    parts = [b"\xc0\x5a\x59\x4b\x0d\x0a\x1a\x0a", struct.pack("<i", 56),
             b"Compressed Particle Stream".ljust(32, b"\0"), struct.pack("<iq", 1, count),
             struct.pack("<iii", 4, len(entries), 44)]
    for name, code, arity, offset in entries:
        parts.append(name.ljust(32, b"\0") + struct.pack("<iii", code, arity, offset))
    return b"".join(parts)


def entries(channels):
    """Table entries for (name, type name, arity) channels that tile the record."""
    result, offset = [], 0
    for name, type_name, arity in channels:
        result.append((name.encode(), CODES[type_name], arity, offset))
        offset += SIZES[type_name] * arity
    return result


def zyk_file(channels, count, body):
    """A whole file: the table of `channels` and `body` (raw records) compressed."""
    return header(count, entries(channels)) + zlib.compress(body)


def unterminated(data):
    """A zlib stream of `data` that is flushed but never finished (a writer cut off)."""
    z = zlib.compressobj()
    return z.compress(data) + z.flush(zlib.Z_SYNC_FLUSH)


def records(channels, count, seed=1):
    """`count` records of varied values as a packed structured array."""
    dtype = np.dtype([(name, "<" + np.dtype(t).str[1:], (arity,) if arity != 1 else ())
                      for name, t, arity in channels])
    raw = np.random.default_rng(seed).integers(0, 256, count * dtype.itemsize, dtype=np.uint8)
    return raw.view(dtype) if dtype.itemsize else np.empty(count, dtype)


def bomb(data, zero_mib):
    """A zlib stream of `data` and then `zero_mib` MiB of zero bytes, about 1 KiB per MiB.

    The zeros are one fully flushed piece repeated: after a full flush deflate starts afresh,
    so every MiB of zeros compresses to the same bytes. The Adler-32 of zeros keeps its low
    half and adds that half once per byte to its high half.
    """
    z = zlib.compressobj(9)
    head = z.compress(data) + z.flush(zlib.Z_FULL_FLUSH)
    piece = z.compress(bytes(1 << 20)) + z.flush(zlib.Z_FULL_FLUSH)
    adler = zlib.adler32(data)
    low, high = adler & 0xFFFF, adler >> 16
    high = (high + low * (zero_mib << 20)) % 65521
    # 0x03 0x00: a final, empty block of fixed codes.
    return head + piece * zero_mib + b"\x03\x00" + struct.pack(">I", high << 16 | low)
