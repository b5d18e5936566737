"""Reading ZYK files: read() for a whole file, open() to stream one in blocks.

Opening reads and checks the header and channel table only. The body is inflated on demand,
one piece of at most OUTPUT_PIECE bytes at a time, and each piece is copied into the array
handed out: read() allocates the result once, blocks() one block at a time, so memory is the
result (or one block) plus one chunk of compressed input and one inflated piece, whatever
the file's size.

Nothing is allocated beyond what the body could inflate to, so a damaged count or table
cannot make the reader allocate much: a record longer than that is not allocated at all, and
the read that would need it finds the end of the body and reports it.

The end of the records is checked, as by the library's reader, in the read that finds no
record left: the zlib stream must end exactly after count * record_size bytes (zlib checks
the Adler-32 trailer) and nothing may follow it. Only one byte past the promised records is
inflated, so a body that would inflate to far more than the header says costs no more than
one that ends. read() always makes that check; blocks() makes it after the last block.
Every problem is a ZykError "<file>: <what is wrong>", worded as the library's reader words
it; after one, every further read raises the same error.
"""

import io
import os
import re
import zlib

import numpy as np

from . import _columns, _format
from ._format import INT32_MAX, ZykError
from ._regular_file import open_regular

INPUT_CHUNK = 1 << 18  # compressed bytes read from the file at a time
OUTPUT_PIECE = 1 << 20  # most bytes one inflate call produces
DEFAULT_BLOCK = 1 << 16  # records per block of blocks()

# Deflate spends at least 2 bits on 258 bytes, so n bytes of body inflate to at most
# 1032 * n bytes. A count or a record that needs more cannot be true.
MAX_INFLATION = 1032

_ZLIB_MESSAGE = re.compile(r"Error (-?\d+) while decompressing data(?:: (.*))?\Z", re.S)
_ZLIB_TEXTS = {2: "need dictionary", 1: "stream end", -1: "file error", -2: "stream error",
               -3: "data error", -4: "insufficient memory", -5: "buffer error",
               -6: "incompatible version"}


def _inflate_problem(error):
    """The library reader's words for the zlib failure that Python reports as `error`."""
    match = _ZLIB_MESSAGE.match(str(error))
    if match is None:
        return "cannot decompress the body: %s" % error
    code, text = int(match.group(1)), match.group(2)
    if code == -3:  # Z_DATA_ERROR; Python's text when zlib gives none is its own
        if text is None or text == "invalid input data":
            text = _ZLIB_TEXTS[-3]
        return "corrupt compressed body: " + text
    if code == 2:  # Z_NEED_DICT
        return "corrupt compressed body: it asks for a preset dictionary"
    if code == -4:  # Z_MEM_ERROR
        return "out of memory while decompressing the body"
    return "cannot decompress the body: " + _ZLIB_TEXTS.get(code, "")


class _Body:
    """The zlib stream of the body: compressed chunks in, inflated bytes out."""

    def __init__(self, file):
        self._file = file
        self._zlib = zlib.decompressobj()
        self._pending = b""  # compressed bytes read but not yet consumed
        self.total_in = 0  # compressed bytes consumed
        self.stream_ended = False
        self.input_ended = False

    def _refill(self):
        if self.input_ended:
            return
        self._pending = self._file.read(INPUT_CHUNK)
        if len(self._pending) < INPUT_CHUNK:
            self.input_ended = True

    def inflate(self, size, into=None):
        """Inflates up to `size` bytes into the uint8 array `into` (or drops them).

        Returns how many; fewer than `size` when the stream or the file ended. Raises
        zlib.error for a damaged stream.
        """
        done = 0
        while done < size and not self.stream_ended:
            if not self._pending:
                self._refill()
                if not self._pending:
                    break
            given = self._pending
            out = self._zlib.decompress(given, min(size - done, OUTPUT_PIECE))
            if self._zlib.eof:
                self.stream_ended = True
                self._pending = self._zlib.unused_data
            else:
                self._pending = self._zlib.unconsumed_tail
            self.total_in += len(given) - len(self._pending)
            if into is not None:
                # NumPy copies without the interpreter lock, so reads on threads overlap.
                into[done:done + len(out)] = np.frombuffer(out, np.uint8)
            done += len(out)
            if not out and len(self._pending) == len(given):
                break  # zlib made no progress; the caller sees a short body
        return done

    def input_left(self):
        """Whether any byte follows what zlib has consumed."""
        if not self._pending:
            self._refill()
        return len(self._pending) > 0


class Reader:
    """An open ZYK file: its header and table, and its records on demand.

    Attributes: name (as given), count (records, -1 for an unclosed file), channels
    (Channel(name, type, arity, offset) in table order), dtype (the structured type of a
    record; a ValueError for records over 2**31 - 1 bytes, which no writer makes and NumPy
    cannot describe: skip() still reads them), record_size, version, body_offset, file_size,
    records_read.
    """

    def __init__(self, path, allow_unclosed=False):
        self._path = path
        self.name = os.fsdecode(os.fspath(path))
        file = open_regular(path)
        try:
            try:
                file_size = file.seek(0, io.SEEK_END)
                file.seek(0)
            except OSError:
                raise ZykError(self.name, "cannot find the size of the file") from None
            self._table = _format.read_table(file, self.name, file_size, allow_unclosed)
        except BaseException:
            file.close()
            raise
        self._file = file
        self._body = _Body(file)
        # NumPy's structured types stop at 2**31 - 1 bytes, as the writer's records do; a
        # table with longer records still opens, and reads that need no record work.
        size = self._table.record_size
        self._dtype = _format.record_dtype(self._table.channels) if size <= INT32_MAX else None
        self._unclosed = self._table.count == _format.UNCLOSED_COUNT
        self._delivered = 0
        self._tail = 0  # bytes of a record cut short by the end of the body
        self._exhausted = False  # a read found fewer bytes than it asked for
        self._ended = False  # the end of the records has been checked
        self._failure = None

    count = property(lambda self: self._table.count)
    channels = property(lambda self: self._table.channels)
    record_size = property(lambda self: self._table.record_size)
    version = property(lambda self: self._table.version)
    body_offset = property(lambda self: self._table.body_offset)
    file_size = property(lambda self: self._table.file_size)
    records_read = property(lambda self: self._delivered)
    closed = property(lambda self: self._file is None)

    @property
    def dtype(self):
        if self._dtype is None:
            raise ValueError("%s: records of %d bytes are longer than a NumPy structured type "
                             "holds (%d bytes)" % (self.name, self.record_size, INT32_MAX))
        return self._dtype

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __repr__(self):
        state = "closed" if self.closed else "count=%d" % self.count
        return "<zykio.Reader %r %s>" % (self.name, state)

    def close(self):
        """Releases the file. Safe to call twice."""
        if self._file is not None:
            self._file.close()
            self._file = None
            self._body = None

    def read(self, n=None):
        """The next `n` records (all that are left when n is None) as a structured array.

        Fewer when the body holds fewer; an empty array once no record is left. Reading
        everything checks the end of the body before returning.
        """
        if n is not None:
            if n < 0:
                raise ValueError("%s: cannot read %d records" % (self.name, n))
            return self._take(n, keep=True)
        return self._read_rest(lambda left: self._take(left, keep=True))

    def read_columns(self, channels=None):
        """The remaining records as a dict of channel name -> its own C-contiguous array
        (shape (N,) for arity 1, (N, arity) for any other), the channels named in `channels`
        only, in that order (all, in table order, when None). The end of the body is checked
        as by read(); a name the file does not hold is a ZykError naming it."""
        return _columns.read_chosen(self, channels, True, OUTPUT_PIECE)

    def _read_rest(self, take):
        """Reads every remaining record through take(left), which takes `left` records, and
        checks the end of the body; returns what take gave."""
        self._check_readable()
        if self._unclosed:
            # How many records the body holds is known only at its end: count them first,
            # so that the result is allocated once.
            left = max(_records_in(self._path) - self._delivered, 0)
            result = take(left)
            self._ended = True
            return result
        result = take(self.count - self._delivered)
        self._take(1, keep=False)  # finds no record left, so checks the end of the body
        return result

    def blocks(self, n=DEFAULT_BLOCK):
        """Yields the remaining records as structured arrays of at most `n` records each.

        Each block is a new array; the end of the body is checked after the last one.
        """
        if n < 1:
            raise ValueError("%s: blocks need at least 1 record, not %d" % (self.name, n))
        while True:
            block = self._take(n, keep=True)
            if len(block) == 0:
                return
            yield block

    def skip(self, n=None):
        """Reads past `n` records (all that are left when n is None); returns how many."""
        skipped = 0
        while n is None or skipped < n:
            got = self._take((1 << 62) if n is None else n - skipped, keep=False)
            if got == 0:
                break
            skipped += got
        return skipped

    # The records, as the library's reader takes them.

    def _check_readable(self):
        if self._file is None:
            raise ValueError("%s: the file is closed" % self.name)
        if self._failure is not None:
            raise ZykError(self.name, self._failure)

    def _fail(self, problem):
        self._failure = problem
        raise ZykError(self.name, problem)

    def _records_left(self):
        if self._unclosed:
            return (1 << 64) - self._delivered
        return self.count - self._delivered

    def _inflate(self, size, into=None):
        try:
            return self._body.inflate(size, into)
        except zlib.error as error:
            self._fail(_inflate_problem(error))

    def _take(self, max_records, keep):
        """Reads up to max_records records: an array of them (keep) or how many (not keep)."""
        self._check_readable()
        if self._ended or max_records == 0:
            return self._nothing(keep)
        size = self.record_size
        wanted = min(max_records, self._records_left())
        if wanted == 0 or self._exhausted or (size == 0 and self._unclosed):
            self._end_of_records()
            return self._nothing(keep)
        if size == 0:
            self._delivered += wanted
            return np.empty(wanted, self.dtype) if keep else wanted
        if keep:
            most = self._most_the_body_holds()
            if size > most:
                # The rest of the file cannot hold a record: this read finds the end and
                # checks it, with nothing allocated.
                self._take(1, keep=False)
                return self._nothing(keep)
            if wanted * size > most:
                return self._take_in_pieces(wanted, most)

        result = np.empty(wanted, self.dtype) if keep else None
        into = result.view(np.uint8) if keep else None
        got = self._inflate(wanted * size, into)
        taken = got // size
        self._delivered += taken
        if got < wanted * size:
            self._tail = got % size
            self._exhausted = True
            if taken == 0:
                self._end_of_records()
        if not keep:
            return taken
        return result if taken == wanted else result[:taken]

    def _nothing(self, keep):
        return np.empty(0, self.dtype) if keep else 0

    def _most_the_body_holds(self):
        return MAX_INFLATION * (self.file_size - self.body_offset)

    def _most_records(self):
        """The most records of this size the body could inflate to (records of 0 bytes
        aside)."""
        return self._most_the_body_holds() // self.record_size

    def _take_in_pieces(self, wanted, most):
        # More records asked for than the body can hold (a damaged count, or a large n on
        # an unclosed file): read them in pieces, none larger than the body could inflate
        # to, rather than allocate for all of them.
        piece = max(min(OUTPUT_PIECE, most) // self.record_size, 1)
        pieces = []
        taken = 0
        while taken < wanted and not self._exhausted:
            block = self._take(min(piece, wanted - taken), keep=True)
            if len(block) == 0:
                break
            pieces.append(block)
            taken += len(block)
        return np.concatenate(pieces) if pieces else np.empty(0, self.dtype)

    def _end_of_records(self):
        body = self._body
        size = self.record_size
        if self._unclosed:
            # An unclosed body may stop anywhere; only a finished stream is checked.
            extra = self._count_remaining_bytes()
            if body.stream_ended:
                if extra > 0:
                    self._fail(self._body_size_problem(extra, False))
                if self._tail > 0:
                    self._fail("body ends inside a record (%d of %d bytes)" % (self._tail, size))
                self._check_stream_end()
            self._ended = True
            return

        count = self.count
        if self._delivered < count:
            if body.stream_ended:
                self._fail(self._body_size_problem(self._delivered * size + self._tail, False))
            if body.total_in == 0:
                self._fail("no compressed body")
            self._fail("truncated compressed body (%d of %d records)" % (self._delivered, count))
        # One byte past the promised records is as far as the body is inflated.
        if self._inflate(1) > 0:
            self._fail(self._body_size_problem(count * size + 1, True))
        if not body.stream_ended:
            if body.total_in == 0:
                self._fail("no compressed body")
            self._fail("truncated compressed body (no end of stream after the last record)")
        self._check_stream_end()
        self._ended = True

    def _count_remaining_bytes(self):
        extra = 0
        while not self._body.stream_ended:
            got = self._inflate(OUTPUT_PIECE)
            if got == 0 and not self._body.stream_ended:
                break
            extra += got
        return extra

    def _body_size_problem(self, body_bytes, at_least):
        size = self.record_size
        count = self.count
        if size == 0:
            return "body holds data, but records are 0 bytes long"
        if at_least:
            return "body holds more than %d records, header says %d" % (count, count)
        problem = "body holds %d records" % (body_bytes // size)
        if body_bytes % size:
            problem += " and %d bytes" % (body_bytes % size)
        return problem + ", header says %d" % count

    def _check_stream_end(self):
        if self._body.input_left():
            self._fail("data after the end of the compressed body")


def _records_in(path):
    """The records an unclosed file holds now, its body checked as far as it goes."""
    with Reader(path, allow_unclosed=True) as scan:
        scan.skip()
        return scan.records_read


def open(path, allow_unclosed=False):
    """Opens a ZYK file for reading: a Reader, to use in a `with` statement.

    Reads and checks the header and channel table; raises ZykError for a malformed one and
    OSError when the file cannot be opened: NotRegularFileError, never opening it, for a
    path that is not a regular file (a FIFO, a folder, a device). A file whose writer never
    closed it (count -1) is refused unless allow_unclosed is true; its records are then read
    until its body stops, a record cut short by the end of the file dropped.
    """
    return Reader(path, allow_unclosed)


def read(path, allow_unclosed=False, columns=False, channels=None):
    """The records of a ZYK file as one structured array, one field per channel.

    Fields come in table order; a channel of arity 1 is a scalar field, any other arity a
    sub-array field of that length (0 included). The whole body is checked.

    columns=True gives a dict of channel name -> its own C-contiguous array instead, in the
    channel's type: shape (N,) for arity 1, (N, arity) for any other (0 included).
    channels=[names] reads those channels only, in that order: columns of them, or without
    columns a structured array of those fields alone, packed. Either way no array of whole
    records is built (memory is the result and a block of about OUTPUT_PIECE bytes); a name
    the file does not hold is a ZykError '<file>: no channel "<name>"'.
    """
    with Reader(path, allow_unclosed) as reader:
        if columns:
            return reader.read_columns(channels)
        if channels is not None:
            return _columns.read_chosen(reader, channels, False, OUTPUT_PIECE)
        return reader.read()
