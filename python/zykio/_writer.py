"""Writing ZYK files: write() in one call, create() to write block by block.

The file is the one the library's writer makes for the same channels and records: the
header with a count of -1, the channel table, and one zlib stream (level -1, 15-bit window,
memory level 8, default strategy) of the records, after which close() writes the count.

Values reach a channel as the library's bind takes them: a source type that the
compatibility rule does not allow into the channel's type is refused before anything is
written, and the values are converted as convert() describes (floats into float16 through
float32, rounded to nearest even). Records are assembled and compressed a piece at a time,
so memory stays one piece over what the caller holds; a block whose type is already the
file's record type is compressed straight from its own buffer.

With threads other than 1 the body is compressed in blocks on that many threads (see
_block_deflater): the same file but for the compressed bytes, which inflate to the same
records. An OSError of any step names the file in its filename.
"""

import builtins
import collections
import collections.abc
import contextlib
import operator
import os
import struct
import zlib

import numpy as np

from . import _format, _types
from ._block_deflater import BlockDeflater
from ._format import Channel

PIECE_BYTES = 1 << 22  # record bytes assembled and compressed at a time

# The body's zlib settings: level, memory level, strategy (and a 15-bit window).
ZLIB_SETTINGS = (-1, 8, zlib.Z_DEFAULT_STRATEGY)

# One channel's values in what the caller passed: an array whose first axis is the records.
_Field = collections.namedtuple("_Field", "name values source named")


def _file_name(path):
    return os.fsdecode(os.fspath(path))


@contextlib.contextmanager
def _naming(file_name):
    """Names the file in an error of the steps inside: an OSError's filename, a zlib
    error's message."""
    try:
        yield
    except OSError as error:
        if error.filename is None:
            error.filename = file_name
        raise
    except zlib.error as error:
        raise zlib.error("%s: %s" % (file_name, error)) from error


def usable_cores():
    """The cores this process may run on."""
    if hasattr(os, "sched_getaffinity"):
        return len(os.sched_getaffinity(0))
    return os.cpu_count() or 1


def _workers(threads, file_name):
    """The compression threads for `threads`: 0 is every usable core, and more threads than
    cores would compress no faster, only hold more blocks in memory. A bool is refused: True
    would count as one thread."""
    try:
        if isinstance(threads, bool):
            raise TypeError
        threads = operator.index(threads)
    except TypeError:
        raise TypeError("%s: threads is a whole number, not %r" % (file_name, threads)) from None
    if threads < 0:
        raise ValueError("%s: threads is 0 (every core) or more, not %d" % (file_name, threads))
    cores = usable_cores()
    return cores if threads == 0 else min(threads, cores)


def _close_quietly(file):
    # After a failure: the first error is the one to report, not the close's.
    try:
        file.close()
    except OSError:
        pass


def _fields_of(data, file_name, named_types):
    """The fields of a structured array or a mapping, in order, as _Field."""
    if isinstance(data, np.ndarray) and data.dtype.names is not None:
        if data.ndim != 1:
            raise ValueError("%s: records come as a one-dimensional structured array, not "
                             "one of shape %s" % (file_name, data.shape))
        fields = [(name, data[name], None) for name in data.dtype.names]
    elif isinstance(data, collections.abc.Mapping):
        fields = []
        for name, value in data.items():
            named = None
            if named_types and isinstance(value, tuple) and len(value) == 2:
                value, named = value
            fields.append((name, np.asarray(value), named))
    else:
        raise TypeError("%s: records come as a structured array or a mapping of channel "
                        "names to arrays, not %s" % (file_name, type(data).__name__))

    result = []
    for name, values, named in fields:
        if not isinstance(name, str):
            raise TypeError("%s: channel names are text, not %r" % (file_name, name))
        if values.ndim == 0:
            raise ValueError('%s: channel "%s" needs an array with one entry per record'
                             % (file_name, name))
        source = _types.code_of_dtype(values.dtype)
        if source is None:
            raise TypeError('%s: channel "%s": cannot store elements of type %s'
                            % (file_name, name, values.dtype))
        if named is not None:
            code = _types.code_of(named)
            if code is None:
                raise ValueError('%s: Invalid data type %r for channel "%s"'
                                 % (file_name, named, name))
            named = code
        result.append(_Field(name, values, source, named))
    return result


def _arity(values):
    return int(np.prod(values.shape[1:], dtype=np.int64)) if values.ndim > 1 else 1


def _layout(tuples, file_name):
    """Channels at their offsets from (name, code, arity), with their name fields' bytes.

    Refuses, in the library's words, what the table cannot hold: a name bound twice, two
    names stored alike (a name keeps 32 bytes, up to its first zero byte), an arity or a
    record size beyond 2**31 - 1.
    """
    channels = []
    name_fields = []
    stored_by = {}
    names = set()
    offset = 0

    def refuse(problem):
        raise ValueError("%s: %s" % (file_name, problem))

    for name, code, arity in tuples:
        if name in names:
            refuse('Channel "%s" is already bound' % name)
        field = _format.name_field_bytes(_format.name_bytes(name))
        stored = _format.stored_name(field)
        if stored in stored_by:
            # Quoted with escapes, as the library quotes them: a zero byte ends no line.
            refuse("Channel %s and channel %s have the same stored name %s (a name keeps its "
                   "first 32 bytes, up to a zero byte)"
                   % (_format.quoted(_format.name_bytes(name)),
                      _format.quoted(_format.name_bytes(stored_by[stored])),
                      _format.quoted(stored)))
        if arity < 0:
            refuse('Channel "%s" has arity %d; an arity cannot be negative' % (name, arity))
        if arity > _format.INT32_MAX:
            refuse('Channel "%s" has arity %d; a channel holds at most %d elements'
                   % (name, arity, _format.INT32_MAX))
        end = offset + _types.SIZES[code] * arity
        if end > _format.INT32_MAX:
            refuse('Channel "%s" makes records of %d bytes; a record holds at most %d'
                   % (name, end, _format.INT32_MAX))
        stored_by[stored] = name
        names.add(name)
        name_fields.append(field)
        channels.append(Channel(name, _types.NAMES[code], arity, offset))
        offset = end
    return tuple(channels), name_fields


def _channel_tuples(channels, file_name):
    """(name, code, arity) from create()'s channel list or a structured dtype."""
    if isinstance(channels, np.dtype):
        if channels.names is None:
            raise TypeError("%s: %s is not a structured type" % (file_name, channels))
        channels = [(name, channels[name]) for name in channels.names]
    tuples = []
    for item in channels:
        if isinstance(item, Channel):
            item = item[:3]
        if not isinstance(item, (tuple, list)) or len(item) not in (2, 3):
            raise TypeError("%s: a channel is (name, type) or (name, type, arity), not %r"
                            % (file_name, item))
        name, type_like = item[0], item[1]
        if not isinstance(name, str):
            raise TypeError("%s: channel names are text, not %r" % (file_name, name))
        arity = item[2] if len(item) == 3 else 1
        if len(item) == 2 and isinstance(type_like, np.dtype) and type_like.shape:
            arity = int(np.prod(type_like.shape))  # a sub-array field of a structured type
            type_like = type_like.base
        code = _types.code_of(type_like)
        if code is None:
            raise ValueError('%s: Invalid data type %r for channel "%s"'
                             % (file_name, type_like, name))
        tuples.append((name, code, operator.index(arity)))
    return tuples


def _plan(channels, fields, file_name):
    """(records, [(channel, values, source code)]) for fields that match the channels."""
    by_name = {field.name: field for field in fields}
    names = {channel.name for channel in channels}
    for field in fields:
        if field.name not in names:
            raise ValueError('%s: there is no channel named "%s"' % (file_name, field.name))
    plan = []
    records = None
    first = None
    for channel in channels:
        field = by_name.get(channel.name)
        if field is None:
            raise ValueError('%s: no values for channel "%s"' % (file_name, channel.name))
        code = _types.NAMES.index(channel.type)
        if not _types.is_compatible(code, field.source):
            raise TypeError('%s: Incompatible types for channel "%s", cannot convert from '
                            'type: "%s"to: "%s"' % (file_name, channel.name,
                                                    _types.NAMES[field.source], channel.type))
        arity = _arity(field.values)
        if arity != channel.arity:
            raise ValueError('%s: channel "%s" has arity %d, not %d'
                             % (file_name, channel.name, channel.arity, arity))
        if records is None:
            records, first = len(field.values), channel.name
        elif len(field.values) != records:
            raise ValueError('%s: channel "%s" has %d records, channel "%s" has %d'
                             % (file_name, channel.name, len(field.values), first, records))
        plan.append((channel, field.values, field.source))
    return records or 0, plan


class Writer:
    """A ZYK file being written: write() blocks of records, then close().

    The header's count stays -1 until close() writes it. Leaving a `with` statement closes
    the file; leaving it through an exception leaves it unfinished, count -1, the mark of a
    file that was not completed, with the records written so far readable through
    allow_unclosed=True.
    Attributes: name, channels (as Reader has them), dtype, count (records written).
    """

    def __init__(self, path, channels, threads=1):
        self.name = _file_name(path)
        tuples = _channel_tuples(channels, self.name)
        layout = _layout(tuples, self.name)
        self._open(path, *layout, _workers(threads, self.name))

    def _open(self, path, channels, name_fields, workers):
        self.channels = channels
        self.dtype = _format.record_dtype(channels)
        self.count = 0
        self._file = None
        with _naming(self.name):
            file = builtins.open(path, "wb")
            try:
                file.write(_format.header_bytes(channels, name_fields))
                file.flush()  # a reader sees the table (and count -1) while records are written
            except BaseException:
                _close_quietly(file)
                raise
        level, memory_level, strategy = ZLIB_SETTINGS
        if workers == 1:
            self._zlib = zlib.compressobj(level, zlib.DEFLATED, 15, memory_level, strategy)
        else:  # writes its blocks to the file itself, returning b"" where this returns output
            self._zlib = BlockDeflater(workers, level, memory_level, strategy, file.write)
        self._file = file

    @classmethod
    def _for(cls, path, channels, name_fields, workers):
        writer = cls.__new__(cls)
        writer.name = _file_name(path)
        writer._open(path, channels, name_fields, workers)
        return writer

    closed = property(lambda self: self._file is None)

    def __enter__(self):
        return self

    def __exit__(self, exc_type, exc, traceback):
        if exc_type is None:
            self.close()
        else:
            self.abandon(flush=True)

    def __repr__(self):
        state = "closed" if self.closed else "count=%d" % self.count
        return "<zykio.Writer %r %s>" % (self.name, state)

    def write(self, block):
        """Appends the records of `block`: a structured array or a mapping of channel names
        to arrays, one entry per record, holding exactly this file's channels (in any order).

        Each field's values are converted into its channel's type; a field whose type may
        not feed the channel, a missing or extra channel, a wrong arity or unequal lengths
        raise before anything of the block is written.
        """
        self._check_open()
        if (isinstance(block, np.ndarray) and block.dtype == self.dtype and block.ndim == 1
                and block.flags.c_contiguous):
            self._write_records(block)
            return
        fields = _fields_of(block, self.name, named_types=False)
        self._write_plan(_plan(self.channels, fields, self.name))

    def close(self):
        """Finishes the body, writes the count and closes the file. Safe to call twice."""
        if self._file is None:
            return
        try:
            with _naming(self.name):
                self._file.write(self._zlib.flush(zlib.Z_FINISH))
                self._file.seek(_format.COUNT_OFFSET)
                self._file.write(struct.pack("<q", self.count))
        except BaseException:
            self.abandon()
            raise
        self._stop_workers()
        file, self._file = self._file, None
        with _naming(self.name):
            file.close()

    def abandon(self, flush=False):
        """Closes the file unfinished, its count left at -1. With flush, the records written
        so far are flushed first, so that a reader with allow_unclosed=True gets them all."""
        if self._file is None:
            return
        file, self._file = self._file, None
        try:
            if flush:
                with _naming(self.name):
                    file.write(self._zlib.flush(zlib.Z_SYNC_FLUSH))
        finally:
            self._stop_workers()
            _close_quietly(file)

    def _stop_workers(self):
        if isinstance(self._zlib, BlockDeflater):
            self._zlib.end()

    def _check_open(self):
        if self._file is None:
            raise ValueError("%s: the file is closed" % self.name)

    def _write_plan(self, plan):
        records, fields = plan
        size = self.dtype.itemsize
        if size == 0:
            self.count += records
            return
        piece = max(PIECE_BYTES // size, 1)
        for start in range(0, records, piece):
            stop = min(records, start + piece)
            block = np.empty(stop - start, self.dtype)
            for channel, values, source in fields:
                code = _types.NAMES.index(channel.type)
                target = block[channel.name]
                converted = _types.convert_codes(values[start:stop], code, source)
                target[...] = converted.reshape(target.shape)
            self._write_records(block)

    def _write_records(self, block):
        raw = block.view(np.uint8) if block.dtype.itemsize else None
        if raw is not None:
            try:
                with _naming(self.name):
                    for start in range(0, len(raw), PIECE_BYTES):
                        out = self._zlib.compress(raw[start:start + PIECE_BYTES])
                        if out:
                            self._file.write(out)
            except BaseException:
                # Part of the block may be in the file: it can no longer be finished.
                self.abandon()
                raise
        self.count += len(block)


def create(path, channels, threads=1):
    """Creates a ZYK file to be written block by block: a Writer, for a `with` statement.

    `channels` lists (name, type) or (name, type, arity) in record order; the type is a name
    such as "float32" (or a NumPy type), the arity defaults to 1. A structured dtype, or a
    Reader's channels, serve as well. `threads` compress the body (0: every core).
    """
    return Writer(path, channels, threads)


def write(path, data, threads=1):
    """Writes `data` as a ZYK file: a structured array (one channel per field, in field
    order) or a mapping of channel names to arrays, where a value may also be a pair
    (array, type name) to store it as that type. Without one the field's own type is kept.

    Everything is checked before the file is created: unsupported or incompatible types,
    names that the channel table cannot tell apart, unequal lengths. `threads` compress the
    body (0: every core); the file differs from one thread's only in the compressed bytes.
    """
    name = _file_name(path)
    workers = _workers(threads, name)
    fields = _fields_of(data, name, named_types=True)
    tuples = [(f.name, f.source if f.named is None else f.named, _arity(f.values))
             for f in fields]
    channels, name_fields = _layout(tuples, name)
    dtype = _format.record_dtype(channels)
    if (isinstance(data, np.ndarray) and data.dtype == dtype
            and data.flags.c_contiguous):
        with Writer._for(path, channels, name_fields, workers) as writer:
            writer._write_records(data)
        return
    plan = _plan(channels, fields, name)
    with Writer._for(path, channels, name_fields, workers) as writer:
        writer._write_plan(plan)
