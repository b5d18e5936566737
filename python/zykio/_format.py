"""The ZYK file, byte by byte, and the checks a reader makes of its header and table.

Every integer is little-endian, signed ones two's complement; no gaps or padding:

    Header, 56 bytes at offset 0
      0   8  magic number        C0 5A 59 4B 0D 0A 1A 0A
      8   4  header length       56
     12  32  signature           "Compressed Particle Stream", then 6 zero bytes
     44   4  version             1
     48   8  particle count      -1 while the file is written; the record count once closed
    Channel table prefix, 12 bytes at offset 56
     56   4  reserved            4
     60   4  channel count N
     64   4  entry length        44
    Channel entry i, 44 bytes at offset 68 + 44 * i
      0  32  name                its bytes, zero-padded (a name of 32 bytes or more keeps 32)
     32   4  data type           the type code, 0 to 10
     36   4  arity               elements per record
     40   4  offset              byte offset of the channel in a record
    Body, at offset 68 + 44 * N to the end of the file: one zlib stream that inflates to
    count * R bytes, R being the sum of element size * arity over the channels.

A float32 channel of arity 3 and then a uint16 channel of arity 1 give entries at 68 and
112, record offsets 0 and 12, R = 14 and the body at 156.
"""

import collections
import struct

import numpy as np

from . import _printable, _types

# The header: its fields' offsets, then their values.
HEADER_LENGTH_OFFSET = 8
SIGNATURE_OFFSET = 12
VERSION_OFFSET = 44
COUNT_OFFSET = 48  # the particle count follows the version
HEADER_LENGTH = 56

MAGIC = b"\xc0\x5a\x59\x4b\x0d\x0a\x1a\x0a"
SIGNATURE_LENGTH = 32
SIGNATURE = b"Compressed Particle Stream".ljust(SIGNATURE_LENGTH, b"\0")
VERSION = 1
UNCLOSED_COUNT = -1  # the particle count of a file whose writer has not closed it

# The channel table: the prefix (reserved, channel count, entry length), then the entries.
PREFIX_LENGTH = 12
RESERVED = 4
ENTRY_LENGTH = 44
NAME_LENGTH = 32  # the name field, at the start of an entry; type, arity and offset follow
TABLE_START = HEADER_LENGTH + PREFIX_LENGTH

INT32_MAX = 2**31 - 1
UINT64_MAX = 2**64 - 1

Channel = collections.namedtuple("Channel", "name type arity offset")
Channel.__doc__ = """One channel of a record: its name, type name, arity and byte offset."""


class ZykError(ValueError):
    """A malformed ZYK file. The message is "<file>: <what is wrong>"."""

    def __init__(self, file_name, problem):
        super().__init__("%s: %s" % (file_name, problem))
        self.file_name = file_name
        self.problem = problem


def quoted(name):
    """The name's bytes in double quotes, escaped as every message escapes names."""
    return '"' + _printable.printable(name) + '"'


def name_text(name):
    """A stored name as a field name: UTF-8, any other byte kept as a surrogate escape."""
    return name.decode("utf-8", "surrogateescape")


def name_bytes(name):
    return name.encode("utf-8", "surrogateescape")


def name_field_bytes(name):
    """What a channel's name field holds of the name's bytes: the first NAME_LENGTH, zero
    bytes included (the rest of the field is zeros)."""
    return name[:NAME_LENGTH]


def stored_name(name):
    """The name a reader finds for a name of these bytes: its field's bytes up to the first
    zero byte. Two names with one stored name cannot both be in a file's table."""
    return name_field_bytes(name).split(b"\0", 1)[0]


def record_dtype(channels):
    """The structured NumPy type of a record: one field per channel, at its offset."""
    formats = []
    for channel in channels:
        element = _types.DTYPES[_types.NAMES.index(channel.type)]
        formats.append(element if channel.arity == 1 else (element, (channel.arity,)))
    size = sum(_types.SIZES[_types.NAMES.index(c.type)] * c.arity for c in channels)
    return np.dtype({"names": [c.name for c in channels], "formats": formats,
                     "offsets": [c.offset for c in channels], "itemsize": size})


class Table:
    """What a file's header and channel table say."""

    def __init__(self, version, count, channels, record_size, body_offset, file_size):
        self.version = version
        self.count = count
        self.channels = channels
        self.record_size = record_size
        self.body_offset = body_offset
        self.file_size = file_size


def read_table(file, file_name, file_size, allow_unclosed):
    """Reads and checks the header and channel table from the start of `file`.

    Raises ZykError for the first malformed field, in the order the library's reader checks
    them; leaves `file` at the start of the body.
    """

    def fail(problem):
        raise ZykError(file_name, problem)

    version, count, unclosed = _read_header(file, fail, allow_unclosed)
    wanted = _read_table_prefix(file, fail, file_size)
    channels = []
    seen = set()
    next_offset = 0
    for i in range(wanted):
        channel, next_offset = _read_channel_entry(file, fail, i, wanted, next_offset, seen)
        channels.append(channel)

    size = next_offset
    if not unclosed and size > 0 and count > UINT64_MAX // size:
        fail("particle count %d is too large for records of %d bytes" % (count, size))
    return Table(version, count, tuple(channels), size, TABLE_START + ENTRY_LENGTH * wanted,
                 file_size)


def _read_header(file, fail, allow_unclosed):
    """(version, particle count, whether unclosed) of the header, checked."""
    header = file.read(HEADER_LENGTH)
    if header[: len(MAGIC)] != MAGIC[: len(header)]:
        fail("not a ZYK file (bad magic number)")
    if len(header) < HEADER_LENGTH:
        fail("truncated header (%d of %d bytes)" % (len(header), HEADER_LENGTH))
    length, = struct.unpack_from("<i", header, HEADER_LENGTH_OFFSET)
    if length != HEADER_LENGTH:
        fail("unsupported header length %d (expected %d)" % (length, HEADER_LENGTH))
    if header[SIGNATURE_OFFSET:SIGNATURE_OFFSET + SIGNATURE_LENGTH] != SIGNATURE:
        fail("not a ZYK file (bad signature)")
    version, count = struct.unpack_from("<iq", header, VERSION_OFFSET)
    if version != VERSION:
        fail("unsupported version %d (expected %d)" % (version, VERSION))
    unclosed = count == UNCLOSED_COUNT
    if unclosed and not allow_unclosed:
        fail("file was not closed (particle count is -1)")
    if count < UNCLOSED_COUNT:
        fail("bad particle count %d" % count)
    return version, count, unclosed


def _read_table_prefix(file, fail, file_size):
    """The number of channel entries, from the table's prefix, checked."""
    prefix = file.read(PREFIX_LENGTH)
    if len(prefix) < PREFIX_LENGTH:
        fail("truncated channel table (%d of %d bytes of its prefix)"
             % (len(prefix), PREFIX_LENGTH))
    reserved, wanted, entry_length = struct.unpack("<iii", prefix)
    if reserved != RESERVED:
        fail("bad reserved field %d (expected %d)" % (reserved, RESERVED))
    if wanted < 0:
        fail("bad channel count %d" % wanted)
    if entry_length != ENTRY_LENGTH:
        fail("unsupported channel entry length %d (expected %d)" % (entry_length, ENTRY_LENGTH))
    # Checked against the file size first, so that a damaged count allocates nothing.
    present = (file_size - TABLE_START) // ENTRY_LENGTH if file_size > TABLE_START else 0
    if present < wanted:
        fail("truncated channel table (%d of %d entries)" % (present, wanted))
    return wanted


def _read_channel_entry(file, fail, index, wanted, next_offset, seen):
    """Entry `index` of `wanted`, checked, its offset `next_offset` and its stored name not in
    `seen` (added to it): (its Channel, the offset of the entry after it)."""
    entry = file.read(ENTRY_LENGTH)
    if len(entry) < ENTRY_LENGTH:
        fail("truncated channel table (%d of %d entries)" % (index, wanted))
    name = stored_name(entry)
    code, arity, offset = struct.unpack_from("<iii", entry, NAME_LENGTH)
    label = "channel " + quoted(name)
    if not 0 <= code < _types.TYPE_COUNT:
        fail("%s: bad data type %d" % (label, code))
    if arity < 0:
        fail("%s: bad arity %d" % (label, arity))
    if offset != next_offset:
        fail("%s: offset %d, expected %d (channels must follow each other)"
             % (label, offset, next_offset))
    if name in seen:
        fail("duplicate " + label)
    seen.add(name)
    channel = Channel(name_text(name), _types.NAMES[code], arity, offset)
    return channel, next_offset + _types.SIZES[code] * arity


def header_bytes(channels, name_fields):
    """The header (count UNCLOSED_COUNT) and channel table of a file with these channels;
    name_fields holds each channel's name_field_bytes."""
    parts = [MAGIC, struct.pack("<i", HEADER_LENGTH), SIGNATURE,
             struct.pack("<iq", VERSION, UNCLOSED_COUNT),
             struct.pack("<iii", RESERVED, len(channels), ENTRY_LENGTH)]
    for channel, field in zip(channels, name_fields):
        parts.append(field.ljust(NAME_LENGTH, b"\0"))
        parts.append(struct.pack("<iii", _types.NAMES.index(channel.type), channel.arity,
                                 channel.offset))
    return b"".join(parts)
